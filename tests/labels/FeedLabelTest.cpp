// The feed label page by page: its four subjects, what makes it beep, the
// dated versions of a raw material, a series on one job, the A4 code sheet,
// and the shipped templates read back from the PDF and scanned from a PNG.
#include "LabelFixture.h"

#include "CupsPrinters.h"
#include "../print/SheetImage.h"

#include "base/KvError.h"
#include "base/SettingsStore.h"
#include "labels/BarcodeTexts.h"
#include "labels/FeedLabel.h"
#include "print/FrmKorvanePrint.h"

#include <QPainter>
#include <QProcess>
#include <QStandardPaths>

using namespace Labels;
using qvtest::LabelTest;

namespace {

// 376012, formula 20, quantity code 5 (25 kg) and its check digit.
const QString kCodeVL = QStringLiteral("3760120002052");

class FeedLabelTest : public LabelTest {
protected:
    // The composed text's blocks that a page shows, joined.
    static QString pageText(const ClsKorvanePrint& job, int sheet) { return textsOf(job, sheet).join("\n"); }

    // What a preview showed, captured while it is open.
    struct Shown {
        QString docKey, templatePath;
        int sheets = 0;
        QString ean13, ean128, text128;
    };
    void capturePreviews(int count) {
        for (int i = 0; i < count; ++i)
            ui->dialogs.push_back([this](QDialog& d) {
                const ClsKorvanePrint& j = dynamic_cast<FrmKorvanePrint&>(d).PrintClass();
                shown.append({j.docKey(), j.templatePath(), j.sheetCount(), j.GetVariable("EAN13"), j.GetVariable("EAN128"),
                              j.GetVariable("TEXT128")});
            });
    }
    QList<Shown> shown;
};

TEST_P(FeedLabelTest, FourSubjectsPrintTheirPage) {
    setOption("PourcentageEtiquette", "1");
    const QString vl = QString::fromUtf8("Maïs (40%), blé (30%), tourteau de soja (25%), carbonate de calcium (5%)");
    struct Case {
        qint32 typeeti, id;
        QString nom, composition, ean;
        bool calcium;  // mineral constituents on a single-line label only
    } cases[] = {
        {0, 30, "VL 18", vl, kCodeVL, false},
        {1, 200, "VL 18", vl, kCodeVL, false},
        {2, 10, QString::fromUtf8("MAÏS"), QString::fromUtf8("Maïs (100%)"), "", false},
        {2, 13, QString::fromUtf8("MINÉRAL"), "Carbonate de calcium (100%)", "", true},
        {3, 40, "VL 18 GAEC", vl, kCodeVL, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typeeti);
        ClsKorvanePrint job;
        ImprimerEtiquette(job, open(c.typeeti, c.id));
        EXPECT_EQ(job.docKey(), "Etiquette");
        EXPECT_EQ(job.templatePath(), "Printer\\etiquettesac.dat");
        EXPECT_EQ(job.outputFileName(), "etiquette_" + c.nom);
        EXPECT_EQ(job.sheetCount(), 1);
        EXPECT_EQ(job.GetVariable("NOMFORMULE"), c.nom);
        EXPECT_EQ(job.GetVariable("EAN13"), CodeEAN13(c.ean));
        EXPECT_EQ(job.GetVariable("TEXT128"), c.ean.isEmpty() ? QString() : "(01)0" + c.ean + "(15)270614(3100)000025(10)L123");
        const QStringList texts = textsOf(job, 1);
        EXPECT_TRUE(texts.contains(c.composition)) << texts.join(" / ").toStdString();
        EXPECT_EQ(texts.contains("Calcium 30 %") || texts.contains("Calcium 1,5 %"), c.calcium);
    }
    EXPECT_EQ(ui->beeps, 0);

    // A name given wins over the database's.
    Documents::EtiquetteArgs a = open(3, 40);
    a.nom = "Aliment VL";
    ClsKorvanePrint job;
    ImprimerEtiquette(job, a);
    EXPECT_EQ(job.GetVariable("NOMFORMULE"), "Aliment VL");
    EXPECT_EQ(job.outputFileName(), "etiquette_Aliment VL");

    // An order line's display name names the raw materials added by weight.
    insertRow("commande_mp", {{"idcommandemp", 9}, {"idproduit", 40}, {"idmp", 13}, {"pourcentmp", 0}, {"quantitecommandemp", 25}});
    ClsKorvanePrint added;
    ImprimerEtiquette(added, open(3, 40));
    EXPECT_EQ(added.outputFileName(), QString::fromUtf8("etiquette_VL 18 GAEC + MINÉRAL"));
}

TEST_P(FeedLabelTest, BeepsAndAddsNothing) {
    insertRow("fab", {{"idfab", 31}, {"nomfab", "Vide"}, {"quantitefab", 0}});
    insertRow("formule_compo", {{"idformulecompo", 201}, {"idformule", 20}});
    insertRow("mp", {{"idmp", 14}, {"nommp", "SANS COMPO"}});
    insertRow("commande_produit", {{"idproduit", 41}, {"idcommande", 100}, {"nomproduit", "Vide"}});
    struct Case {
        qint32 typeeti, id;
        const char* modele;
        const char* why;
    } cases[] = {
        {4, 10, "Standard", "no such subject"},       {-1, 10, "Standard", "no such subject"},
        {0, 999, "Standard", "no batch"},             {1, 999, "Standard", "no formula version"},
        {2, 999, "Standard", "no raw material"},      {3, 999, "Standard", "no order line"},
        {0, 31, "Standard", "batch without lines"},   {1, 201, "Standard", "version without lines"},
        {2, 14, "Standard", "no composition"},        {3, 41, "Standard", "order line without lines"},
        {1, 200, "Inconnu", "no such model"},
    };
    int beeps = 0;
    for (const Case& c : cases) {
        Documents::EtiquetteArgs a = args(c.typeeti, c.id);
        a.nommodele = c.modele;
        ClsKorvanePrint job;
        ImprimerEtiquette(job, a);
        EXPECT_EQ(ui->beeps, ++beeps) << c.why;
        EXPECT_EQ(job.pageNumber(), 0) << c.why;
        EXPECT_EQ(job.docKey(), "") << c.why;
    }
    EXPECT_TRUE(ui->dialogTitles.isEmpty());
    EXPECT_TRUE(ui->boxes.isEmpty());
}

// Each version date is the raw material's own latest at or before the date;
// without one, its current rows print.
TEST_P(FeedLabelTest, RawMaterialAsItsVersionsStoodAtADate) {
    insertRow("mp_compo_version", {{"idmpcompoversion", 1}, {"dateapplication", "20190515"}, {"idmp", 10}, {"idcompo", 2}, {"pourcentcompo", 100}});
    insertRow("mp_compo_version", {{"idmpcompoversion", 2}, {"dateapplication", "20190520"}, {"idmp", 11}, {"idcompo", 1}, {"pourcentcompo", 100}});
    insertRow("mp_compo_version", {{"idmpcompoversion", 3}, {"dateapplication", "20190701"}, {"idmp", 10}, {"idcompo", 3}, {"pourcentcompo", 100}});
    insertRow("mp_val_version", {{"idmpvalversion", 1}, {"dateapplication", "20190401"}, {"idmp", 10}, {"idval", 1}, {"quantiteval", "9"}});
    struct Case {
        qint32 idmp;
        const char* date;
        const char* composition;
        const char* protein;
    } cases[] = {
        {10, "20190601", "Blé", "9"},             // both versions in force
        {10, "20190510", "Maïs", "9"},            // composition not dated yet: current rows
        {10, "20190301", "Maïs", "8,5"},          // nothing dated yet
        {10, "", "Maïs", "8,5"},
        {12, "20190601", "Tourteau de soja", "46"},  // another raw material's versions do not count
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.date);
        Documents::EtiquetteArgs a = open(2, c.idmp);
        a.dateversion = c.date;
        ClsKorvanePrint job;
        ImprimerEtiquette(job, a);
        ASSERT_EQ(job.sheetCount(), 1);
        const QStringList texts = textsOf(job, 1);
        EXPECT_TRUE(texts.contains(QString::fromUtf8(c.composition) + " (100%)") || texts.contains(QString::fromUtf8(c.composition)))
            << texts.join(" / ").toStdString();
        EXPECT_TRUE(texts.contains(QString::fromUtf8("Protéine brute ") + c.protein + " %")) << texts.join(" / ").toStdString();
    }
    EXPECT_EQ(ui->beeps, 0);
}

TEST_P(FeedLabelTest, SeriesOfThreeIsOneDocumentOfThreePages) {
    QList<QStringList> sheets;
    QStringList addresses;
    ui->dialogs.push_back([&](QDialog& d) {
        const ClsKorvanePrint& j = dynamic_cast<FrmKorvanePrint&>(d).PrintClass();
        for (int i = 1; i <= j.sheetCount(); ++i) sheets << textsOf(j, i);
        addresses = j.varNames().filter("ADDRESS1");
    });
    ClsKorvanePrint job;
    for (qint16 i = 1; i <= 3; ++i) {
        ImprimerEtiquette(job, args(1, 200, i, 3));
        EXPECT_EQ(job.pageNumber(), i);
        EXPECT_EQ(ui->dialogTitles.size(), i == 3 ? 1 : 0) << "only the last page ends the document";
    }
    ASSERT_EQ(sheets.size(), 3);
    EXPECT_TRUE(sheets[0].contains("VL 18"));
    EXPECT_EQ(sheets[1], sheets[0]);
    EXPECT_EQ(sheets[2], sheets[0]);
    // The letterhead is defined once, by the first page.
    EXPECT_EQ(addresses, QStringList("ADDRESS1"));
}

// A series printed directly is one job on the label printer, a page per
// label, with the copies set for labels.
TEST_P(FeedLabelTest, SeriesPrintedOnPaper) {
    qvtest::ScopedCupsPrinters cups;
    if (!cups.missing().isEmpty()) GTEST_SKIP() << cups.missing().toStdString();
    KorvaneFunctions::SaveSetting("Printers", "Etiquette\\Printer", "Atelier");
    KorvaneFunctions::SaveSetting("Printers", "Etiquette\\Copies", "2");
    ClsKorvanePrint job;
    for (qint16 i = 1; i <= 3; ++i) {
        Documents::EtiquetteArgs a = args(1, 200, i, 3);
        a.mode = "P";
        ImprimerEtiquette(job, a);
    }
    ASSERT_TRUE(ui->boxes.isEmpty()) << ui->boxes[0].text.toStdString();
    const QList<qvtest::CupsJob> jobs = cups.jobs();
    ASSERT_EQ(jobs.size(), 1);
    EXPECT_EQ(jobs[0].printer, "Atelier");
    EXPECT_EQ(jobs[0].copies, 2);
    const QList<QStringList> pages = qvtest::pdfTextPages(jobs[0].pdf);
    ASSERT_EQ(pages.size(), 3);
    for (const QStringList& page : pages) EXPECT_TRUE(page.join('\n').contains("VL 18")) << page.join('\n').toStdString();
}

TEST_P(FeedLabelTest, CodeSheetWithTheLastPageOfAValidCode) {
    capturePreviews(2);
    ClsKorvanePrint job;
    ImprimerEtiquette(job, args(1, 200, 1, 2));
    Documents::EtiquetteArgs last = args(1, 200, 2, 2);
    last.eana4 = true;
    ImprimerEtiquette(job, last);
    ASSERT_EQ(shown.size(), 2);
    // The label document ends first, then the one-page code sheet.
    EXPECT_EQ(shown[0].templatePath, "Printer\\etiquettesac.dat");
    EXPECT_EQ(shown[0].sheets, 2);
    EXPECT_EQ(shown[1].docKey, "Etiquette");
    EXPECT_EQ(shown[1].templatePath, "Printer\\eana4.dat");
    EXPECT_EQ(shown[1].sheets, 1);
    EXPECT_EQ(shown[1].ean13, CodeEAN13(kCodeVL));
    EXPECT_EQ(shown[1].ean128, CodeGS128(kCodeVL, 25, QDate(2027, 6, 14), "L123"));
    EXPECT_EQ(shown[1].text128, "(01)0" + kCodeVL + "(15)270614(3100)000025(10)L123");

    // No valid code: no sheet. A bag weight without quantity code says so and prints no code.
    shown.clear();
    capturePreviews(2);
    Documents::EtiquetteArgs noCode = args(1, 200);
    noCode.poids = 40;
    noCode.eana4 = true;
    ClsKorvanePrint other;
    ImprimerEtiquette(other, noCode);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].ean13, "");
    EXPECT_EQ(shown[0].ean128, "");
    EXPECT_TRUE(statusTexts.contains(QString::fromUtf8("Le code quantité EAN n'est pas défini pour la quantité 40|6|10000")));
}

// Bulk takes the bulk template, image and closing text, and the quantity code "0";
// a raw material's own 13-character code wins, then its namesake formula's.
TEST_P(FeedLabelTest, PackagingAndCodeChoice) {
    setOption("TexteFinEtiVrac", "Fin vrac");
    setOption("TexteFinEtiSac", "Fin sac");
    KorvaneData::Execute("UPDATE modele_eti SET imageetivrac = ? WHERE nommodele = 'Standard'", {"logo.png,20,30"});
    QImage logo(40, 20, QImage::Format_RGB32);
    logo.fill(Qt::red);
    QDir().mkpath(env.home() + "Printer");
    ASSERT_TRUE(logo.save(env.home() + "Printer/logo.png"));

    Documents::EtiquetteArgs bulk = open(1, 200);
    bulk.conditionnement = 0;
    ClsKorvanePrint job;
    ImprimerEtiquette(job, bulk);
    EXPECT_EQ(job.templatePath(), "Printer\\etiquettevrac.dat");
    EXPECT_TRUE(textsOf(job, 1).contains("\r\nFin vrac"));
    ASSERT_EQ(job.sheet(1)->all<Print::PrintImage>().size(), 1u);
    EXPECT_EQ(job.GetVariable("TEXT128").left(17), "(01)0376012000200");  // code "0", then the check digit

    ClsKorvanePrint bag;
    ImprimerEtiquette(bag, open(1, 200));
    EXPECT_TRUE(textsOf(bag, 1).contains("\r\nFin sac"));
    EXPECT_TRUE(bag.sheet(1)->all<Print::PrintImage>().empty());

    // A 12-character code of its own gives way to the formula of the same name.
    insertRow("formule", {{"idformule", 21}, {"nomformule", QString::fromUtf8("MAÏS")}, {"codeean", "3760120004254"}});
    KorvaneData::Execute("UPDATE mp SET codeean = '376012000425' WHERE idmp = 10");
    ClsKorvanePrint mp;
    ImprimerEtiquette(mp, open(2, 10));
    EXPECT_EQ(mp.GetVariable("EAN13"), "3HGKLMA*aaecfe+");
    KorvaneData::Execute("UPDATE mp SET codeean = '3760120002052' WHERE idmp = 10");
    ClsKorvanePrint own;
    ImprimerEtiquette(own, open(2, 10));
    EXPECT_EQ(own.GetVariable("EAN13"), CodeEAN13(kCodeVL));

    // A batch of two formula versions prints no code.
    insertRow("formule_compo", {{"idformulecompo", 202}, {"idformule", 20}});
    insertRow("fab_formule", {{"idfabformule", 2}, {"idfab", 30}, {"idformulecompo", 202}});
    ClsKorvanePrint two;
    ImprimerEtiquette(two, open(0, 30));
    EXPECT_EQ(two.GetVariable("EAN13"), "");
}

// The shipped bag template and closing text, read back from the PDF:
// variables, composition, values and statements; the net weight, lot and
// best-before date come from the site's shipped closing text.
TEST_P(FeedLabelTest, ShippedTemplateReadBackFromThePdf) {
    if (!qvtest::havePoppler()) GTEST_SKIP() << "poppler-utils is not installed";
    setOption("PourcentageEtiquette", "1");
    ClsKorvanePrint job;
    ImprimerEtiquette(job, open(1, 200));
    const auto pages = pdfPages(job, "etiquette");
    ASSERT_EQ(pages.size(), 1);
    const QString text = pages[0].join("\n");
    for (const char* expected :
         {"Moulin Testard", "La Chaussée 35000 Rennes", "VL 18", "Aliment complémentaire pour vaches laitières",
          "Sac", "Poids net : 25 kg", "Lot : L123", "A consommer de préférence avant le 14 juin 2027", "Fabricant n° FR 35 123 456",
          "Mode d'emploi :", "Distribuer 1 à 4 kg par vache et par jour.", "Composition :",
          "Maïs (40%), blé (30%), tourteau de soja (25%), carbonate de calcium (5%)", "Additifs :", "vitamines :",
          "Vitamine A (3a672a) 5000 UI/kg", "Constituants analytiques :", "Protéine brute 18,2 %",
          "Matières grasses brutes 1,56 %", "Mentions spéciales :", "Une teneur en cuivre inférieure à 20 mg",
          "Numéro d'agrément : FR 35 123 456"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains("#")) << text.toStdString();
    // Calcium is a mineral constituent: left out of a mixture's label.
    EXPECT_FALSE(text.contains("Calcium")) << text.toStdString();
}

// The label rendered as the printer gets it: a scanner reads both symbols.
TEST_P(FeedLabelTest, BarcodesOfTheLabelScan) {
    if (!qvtest::haveZbar()) GTEST_SKIP() << "zbarimg is not installed";
    ClsKorvanePrint job;
    ImprimerEtiquette(job, open(3, 40));
    ASSERT_EQ(job.sheetCount(), 1);
    const Print::PrintSheet& sheet = *job.sheet(1);
    const QString png = env.root() + "etiquette.png";
    ASSERT_TRUE(qvtest::renderAt(sheet, 300).save(png));

    const QString xml = qvtest::zbar(png);
    EXPECT_TRUE(xml.contains("type='EAN-13'") && xml.contains(kCodeVL)) << xml.toStdString();
    EXPECT_TRUE(xml.contains("type='CODE-128'") && xml.contains("GS1")) << xml.toStdString();
    EXPECT_TRUE(xml.contains("0103760120002052" "15270614" "3100000025" "10L123")) << xml.toStdString();
}

// A page that fails goes up the error chain and leaves the job unended.
TEST_P(FeedLabelTest, FailureIsPassedUp) {
    KorvaneData::Execute("UPDATE mp_val SET quantiteval = 'n.c.' WHERE idmp = 10");
    ClsKorvanePrint job;
    EXPECT_ANY_THROW(ImprimerEtiquette(job, args(1, 200)));
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_TRUE(ui->dialogTitles.isEmpty());
}

// The pending-versions window's label: a preview of the raw material in bulk
// with the site's model and "MP" + its number as batch text.
TEST_P(FeedLabelTest, RawMaterialLabelOfAPendingVersion) {
    insertRow("mp_compo_version", {{"idmpcompoversion", 1}, {"dateapplication", "20190515"}, {"idmp", 10}, {"idcompo", 2}, {"pourcentcompo", 100}});
    QStringList seen, texts;
    ui->dialogs.push_back([&](QDialog& d) {
        const ClsKorvanePrint& j = dynamic_cast<FrmKorvanePrint&>(d).PrintClass();
        seen << j.templatePath() << j.GetVariable("NOMFORMULE") << j.GetVariable("NOLOT") << j.GetVariable("NOFABRICANT")
             << j.GetVariable("POIDSNET");
        texts = textsOf(j, 1);
    });
    ImprimerEtiquetteMP(10, "20190601");
    EXPECT_EQ(seen, QStringList({"Printer\\etiquettevrac.dat", QString::fromUtf8("MAÏS"), "MP10", "FR 35 123 456", "0"}));
    EXPECT_TRUE(texts.contains(QString::fromUtf8("Blé"))) << texts.join(" / ").toStdString();

    ImprimerEtiquetteMP(999, "20190601");
    EXPECT_EQ(ui->beeps, 1);
    EXPECT_EQ(ui->dialogTitles.size(), 1);
}

// A new site's raw materials have no components yet: a raw material's label
// is refused with a beep, and a mixture's prints with an empty composition;
// either way the status bar says what is missing and where to enter it.
TEST_P(FeedLabelTest, MissingComponentsAreExplained) {
    KorvaneData::Execute("DELETE FROM mp_compo");
    ImprimerEtiquetteMP(10, QString());
    EXPECT_EQ(ui->beeps, 1);
    EXPECT_TRUE(ui->dialogTitles.isEmpty());
    EXPECT_EQ(statusTexts.value(statusTexts.size() - 1),
              QString::fromUtf8("Étiquette impossible : la matière première « MAÏS » n'a pas de composants. Saisissez-les dans "
                                "Matières, cadre « Composants » (les composants : Références > Composants).|7|0"));

    const QString vide = "La composition de l'étiquette est vide : ses matières premières n'ont pas de composants. "
                         "Saisissez-les dans Matières, cadre « Composants » de chaque matière première "
                         "(les composants : Références > Composants).|7|0";
    ClsKorvanePrint job;
    ImprimerEtiquette(job, args(1, 200));
    EXPECT_EQ(ui->dialogTitles.size(), 1);  // previewed all the same
    EXPECT_EQ(statusTexts.value(statusTexts.size() - 1), vide) << statusTexts.join(" / ").toStdString();
    // With its components the same label says nothing of them.
    insertRow("mp_compo", {{"idmpcompo", 1}, {"idmp", 10}, {"idcompo", 1}, {"pourcentcompo", 100}});
    statusTexts.clear();
    ClsKorvanePrint again;
    ImprimerEtiquette(again, args(1, 200));
    EXPECT_FALSE(statusTexts.contains(vide)) << statusTexts.join(" / ").toStdString();
}

QV_DB_TEST_SUITE(FeedLabelTest);

}  // namespace
