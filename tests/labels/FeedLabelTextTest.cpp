// The statements of a feed label and the column of text blocks it lays out:
// which block goes where, in which column, under which title.
#include "LabelFixture.h"

#include "labels/FeedLabelText.h"

using namespace Labels;

namespace {

const QString kSheep = QString::fromUtf8("Une teneur supérieure à 10 mg de cuivre");
const QString kCattle = QString::fromUtf8("Une teneur en cuivre inférieure à 20 mg");

// The arguments run name, quantity, category, while the struct takes name, dimension key,
// quantity, category, header. The key and header default to empty, so a plain line needs three
// arguments.
ValeurEtiquette val(const char* nom, float q, qint32 cat, const char* dim = "", const char* entete = "") {
    return ValeurEtiquette{QString::fromUtf8(nom), QString::fromUtf8(dim), q, cat, QString::fromUtf8(entete)};
}

class FeedLabelTextTest : public qvtest::LabelTest {
protected:
    void SetUp() override {
        LabelTest::SetUp();
        // A skip in the base SetUp only returns from that function, so without this check the file
        // and the print job would still be set up for a skipped test.
        if (IsSkipped()) return;
        // place() names this same file with a backslash. The offsets 50 and 52 expected below were
        // measured with this Coord line, so a change here means checking them again.
        env.writeFile(env.home() + "Printer/blocs.dat", "[Composants]\r\nFont=Arial|10\r\nHeaderFont=Arial|10|1\r\nCoord=10|20|100|5\r\n");
        job.StartPrintingDirect("Etiquette", "A", "", 1, 1, 0, 0);
        job.NewPage();
    }
    // No statements but the ones a test adds: no manufacturer, a raw-material complement.
    CorpsEtiquette quiet() {
        CorpsEtiquette c;
        c.typeComplement = 3;
        // The list holds the text NULL rather than a row id; the test of the order passes "2" to
        // pick a cdc row.
        c.listeCDC = "NULL";
        return c;
    }
    void place(const CorpsEtiquette& c) { PlacerCorpsEtiquette(job, "Printer\\blocs.dat", c); }
    QRectF at(const QString& text) {
        const Print::PrintText* t = findText(job, 1, text);
        if (!t) {
            // ADD_FAILURE marks the test failed but lets it run on, so the empty rectangle
            // returned next keeps the null pointer from being read. The message lists the page's
            // texts to show what was laid out instead.
            ADD_FAILURE() << "no text " << text.toStdString() << " in " << textsOf(job, 1).join(" / ").toStdString();
            return {};
        }
        return t->rect;
    }
    // Left edge relative to the block column's x.
    double left(const QString& text) { return at(text).left() - at("Composition :").left(); }

    ClsKorvanePrint job;
};

TEST_P(FeedLabelTextTest, NitrogenSentenceCopperWarningsAndManufacturer) {
    CorpsEtiquette c = quiet();
    // The braces give the nnp and mat figures. 12 is shown as 1,2 %, a tenth, and 1.2 / 16 gives
    // the 7,5 % share of the protein.
    EXPECT_EQ(ComposerMentions(c, {12, 16}).azote,
              QString::fromUtf8("\r\nAzote non protéique : 1,2 % soit 7,5 % de la protéine brute totale."));
    // A zero protein figure leaves the sentence out, since the share would divide by it.
    EXPECT_EQ(ComposerMentions(c, {12, 0}).azote, "");
    EXPECT_EQ(ComposerMentions(c, {0, 16}).azote, "");

    struct Copper {
        qint32 type;
        float cuivre;
        QString warning;
    } cases[] = {{2, 25, kSheep}, {1, 15, kCattle}, {1, 20, ""}, {3, 0, ""}, {0, 0, kCattle}};
    // Type 2 gets the sheep text at 25 mg. Type 1 gets the cattle text at 15 but not at exactly
    // 20, so that limit is strict. Type 0 with no copper still gets the cattle text, and type 3
    // gets none.
    for (const Copper& k : cases) {
        c.typeComplement = k.type;
        ChiffresEtiquette f;
        f.cuivre = k.cuivre;
        const QString mentions = ComposerMentions(c, f).mentions;
        if (k.warning.isEmpty())
            EXPECT_EQ(mentions, "") << k.type << " " << k.cuivre;
        else
            EXPECT_TRUE(mentions.startsWith("\r\n" + k.warning) && mentions.endsWith(QString::fromUtf8("mode d\u2019emploi.")))
                << mentions.toStdString();
    }

    // The loop ends on type 0, which would put the cattle warning in front of the approval number.
    c.typeComplement = 3;
    c.idfabricant = 2;
    EXPECT_EQ(ComposerMentions(c, {}).mentions, QString::fromUtf8("\r\nNuméro d'agrément : FR 35 123 456"));
    // Both "0" and an empty type switch the wording from approval to registration with the same
    // number. The same c gives a new result, so the manufacturer row is read again at the call.
    for (const char* type : {"0", ""}) {
        KorvaneData::Execute("UPDATE fabricant SET typefabricant = ? WHERE idfabricant = 2", {type});
        EXPECT_EQ(ComposerMentions(c, {}).mentions, QString::fromUtf8("\r\nNuméro d'enregistrement : FR 35 123 456"));
    }
}

TEST_P(FeedLabelTextTest, StatementsComeInTheirOrder) {
    // Of the four cdc rows, 1 comes in as a default and 2 through listeCDC. Row 3 is a default
    // with an empty text and adds no line; row 4 is neither default nor listed.
    insertRow("cdc", {{"idcdc", 1}, {"titrecdc", "Défaut"}, {"textecdc", "Aliment conforme"}, {"defautcdc", "1"}, {"blligne", "0"}});
    insertRow("cdc", {{"idcdc", 2}, {"titrecdc", "Label"}, {"textecdc", "Label Rouge"}, {"defautcdc", "0"}, {"blligne", "0"}});
    insertRow("cdc", {{"idcdc", 3}, {"titrecdc", "Vide"}, {"textecdc", ""}, {"defautcdc", "1"}, {"blligne", "0"}});
    insertRow("cdc", {{"idcdc", 4}, {"titrecdc", "Autre"}, {"textecdc", "Hors liste"}, {"defautcdc", "0"}, {"blligne", "0"}});
    insertRow("val", {{"idval", 20}, {"diminutifval", "Sans OGM"}, {"nomval", "Sans OGM (<0,9 %)"}, {"catval", "11"}, {"afficherval", "1"}, {"enteteval", ""}});
    CorpsEtiquette c;
    c.typeComplement = 1;
    c.idfabricant = 2;
    c.listeCDC = "2";
    c.modeEmploi = "Distribuer.";
    // Texts of categories 10 to 12 whatever their quantity; a hidden line's header still counts.
    c.valeurs = {val("Réservé aux bovins", 0, 11), val("Mélanger", 0, 10), val("Stocker au sec", 0, 12),
                 val("x", 2.5f, 0, "Cu", "Cuivre : %val% mg"), val("y", 0.001f, 2, "Zn", "Zinc : %val% mg")};
    // The figures are passed apart from the values. With {} copper counts as 0, so the cattle
    // warning appears although a "Cu" value of 2.5 is in the list.
    MentionsEtiquette m = ComposerMentions(c, {});
    EXPECT_EQ(m.modeEmploi, "Distribuer.\r\nMélanger");
    EXPECT_EQ(m.recommandations, "\r\nStocker au sec");
    // The statements begin with a line break, so the first piece of the split is empty and is
    // dropped.
    const QStringList mentions = m.mentions.split("\r\n").mid(1);
    // This has to be an ASSERT, because the indexes below would run past a shorter list.
    ASSERT_EQ(mentions.size(), 7) << m.mentions.toStdString();
    EXPECT_EQ(mentions[0], QString::fromUtf8("Réservé aux bovins"));
    EXPECT_EQ(mentions[1], QString::fromUtf8("Sans OGM (<0,9 %)"));
    EXPECT_EQ(mentions[2], "Cuivre : 2,5 mg");
    EXPECT_TRUE(mentions[3].startsWith(kCattle));
    EXPECT_EQ(mentions[4], QString::fromUtf8("Numéro d'agrément : FR 35 123 456"));
    EXPECT_EQ(mentions.mid(5), QStringList({"Aliment conforme", "Label Rouge"}));

    // A GMO line of its own keeps the "Sans OGM" line out; one of another category adds nothing.
    c.valeurs = {val("OGM", 1, 0, "OGM tracé")};
    EXPECT_FALSE(ComposerMentions(c, {0, 0, 0, true}).mentions.contains("Sans OGM"));
    KorvaneData::Execute("UPDATE val SET catval = '2' WHERE idval = 20");
    // Emptying the values removes the GMO line, so that only the category 2 of row 20 can explain
    // the missing text.
    c.valeurs = {};
    EXPECT_FALSE(ComposerMentions(c, {}).mentions.contains("Sans OGM"));
    KorvaneData::Execute("UPDATE val SET catval = '10' WHERE idval = 20");
    EXPECT_EQ(ComposerMentions(c, {}).modeEmploi, "Distribuer.\r\nSans OGM (<0,9 %)");
}

// Three generic additives go left, right, left; the right column is raised;
// vitamins and binders stay left, trace elements, urea and flavourings go
// right, preservatives to the shorter column.
TEST_P(FeedLabelTextTest, AdditivesInTwoColumns) {
    CorpsEtiquette c = quiet();
    // After the generic lines the left column takes two titles and two lines, the right one three
    // of each. The preservatives therefore go left, and both columns end up with three titles and
    // three lines.
    c.valeurs = {val("G1", 1, 3), val("G2", 1, 3), val("G3", 1, 3), val("Vit %val%", 1, 5), val("Liant", 1, 9),
                 val("Oligo", 1, 6), val("Urée", 1, 7), val("Arôme", 1, 13), val("Conserv", 1, 8), val("Zéro", 0.001f, 3)};
    place(c);
    const double lineHeight = at("G2").height();
    EXPECT_EQ(left("Additifs :"), 0);
    EXPECT_EQ(left("G1"), 0);
    EXPECT_EQ(left("G2"), 50);
    EXPECT_EQ(at("G2").top(), at("G1").top());
    EXPECT_EQ(left("G3"), 0);
    EXPECT_NEAR(at("G3").top(), at("G1").bottom(), 0.01);
    for (const char* l : {"vitamines :", "Vit 1", "liants et antiagglomérants :", "Liant", "conservateurs :", "Conserv"})
        EXPECT_EQ(left(QString::fromUtf8(l)), 2) << l;
    for (const char* r : {"oligo-éléments :", "Oligo", "urée et dérivés :", "Urée", "substances aromatiques :", "Arôme"})
        EXPECT_EQ(left(QString::fromUtf8(r)), 52) << r;
    // Both group columns start below the generic lines, where the left one ended.
    EXPECT_NEAR(at("vitamines :").top(), at("G3").bottom(), 0.01);
    // G2 is the only generic line on the right, so without the raise this title would start one
    // line higher, at the bottom of G2.
    EXPECT_NEAR(at(QString::fromUtf8("oligo-éléments :")).top(), at("G3").bottom(), 0.01);
    // findText is called directly because at() would report the missing text as a failure. 0.001
    // prints as 0, which drops an additive.
    EXPECT_EQ(findText(job, 1, QString::fromUtf8("Zéro")), nullptr);
    // Analytical constituents start 2 mm below the taller column.
    EXPECT_NEAR(at("Constituants analytiques :").top(), at(QString::fromUtf8("Arôme")).bottom() + 2, 0.01);
    // With a height of zero, the comparisons of tops and bottoms above could hold without any real
    // layout.
    EXPECT_GT(lineHeight, 0);

    // A taller left column sends the preservatives right.
    ClsKorvanePrint second;
    second.StartPrintingDirect("Etiquette", "A", "", 1, 1, 0, 0);
    second.NewPage();
    // Three rows on the left against none on the right send the preservatives right, title and
    // line together.
    c.valeurs = {val("Vit 1", 1, 5), val("Vit 2", 1, 5), val("Conserv", 1, 8)};
    PlacerCorpsEtiquette(second, "Printer\\blocs.dat", c);
    EXPECT_EQ(findText(second, 1, "Conserv")->rect.left() - findText(second, 1, "Composition :")->rect.left(), 52);
    EXPECT_NEAR(findText(second, 1, "Conserv")->rect.top(), findText(second, 1, "conservateurs :")->rect.bottom(), 0.01);
}

TEST_P(FeedLabelTextTest, BlocksTitlesAndTheirConditions) {
    CorpsEtiquette c = quiet();
    c.composition = "";
    c.texteFin = "Fin du texte";
    // An introduction line is dropped at a quantity of exactly 0, but 0.001 is kept and printed as
    // "Intro 0", unlike an additive of the same quantity.
    c.valeurs = {val("Intro zéro", 0, 1), val("Intro %val%", 0.001f, 1), val("Protéine %val% %", 18.2f, 2),
                 val("Cendres %val% %", 7, 2), val("Calcium %val% %", 1.5f, 4), val("Vit", 1, 5)};
    // With monoLigne off, the category 4 calcium line is missing from the expected texts; the
    // second layout turns it on and gets the line.
    c.monoLigne = false;
    place(c);
    const QStringList texts = textsOf(job, 1);
    // No statements: no directions, recommendations or mentions titles.
    EXPECT_EQ(texts, QStringList({"\r\nIntro 0", "Composition :", "Additifs :", "vitamines :", "Vit",
                                  "Constituants analytiques :", QString::fromUtf8("Protéine 18,2 %"), "Cendres 7 %",
                                  "\r\nFin du texte"}));
    EXPECT_EQ(left(QString::fromUtf8("Protéine 18,2 %")), 0);
    EXPECT_EQ(left("Cendres 7 %"), 50);
    EXPECT_NEAR(at("Composition :").top(), at("\r\nIntro 0").bottom() + 2, 0.01);

    // Mineral constituents on a single-line label; directions, recommendations
    // and mentions with their titles, their leading line break dropped.
    ClsKorvanePrint second;
    second.StartPrintingDirect("Etiquette", "A", "", 1, 1, 0, 0);
    second.NewPage();
    c.monoLigne = true;
    c.modeEmploi = "A volonté.";
    c.composition = "Maïs";
    // No figures are passed here: the layout finds 12 and 16 under the keys NNP and MAT itself.
    // Those lines are category 0, so only the nitrogen sentence shows them.
    c.valeurs = {val("Calcium %val% %", 1.5f, 4), val("Au sec", 0, 12), val("Bovins", 0, 11), val("NNP", 12, 0, "NNP"),
                 val("MAT", 16, 0, "MAT")};
    PlacerCorpsEtiquette(second, "Printer\\blocs.dat", c);
    EXPECT_EQ(textsOf(second, 1),
              QStringList({QString::fromUtf8("\r\nAzote non protéique : 1,2 % soit 7,5 % de la protéine brute totale."),
                           "\r\nMode d'emploi :", QString::fromUtf8("A volonté."), "Recommandations :", "Au sec",
                           "Composition :", QString::fromUtf8("Maïs"), "Constituants analytiques :", "Calcium 1,5 %",
                           QString::fromUtf8("Mentions spéciales :"), "Bovins", "\r\nFin du texte"}));
}

// TEST_P bodies run only for a suite that has been instantiated, so this line must stay after the
// fixture class.
QV_DB_TEST_SUITE(FeedLabelTextTest);

}  // namespace
