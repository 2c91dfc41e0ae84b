// The manufacturing sheet: its three layouts read back from the PDFs of the
// shipped templates, the formula code, the client lines, the formulas'
// kilograms, the running total, the tolerance colours, the deviation and the
// closing text.
#include "DocumentFixture.h"

#include "base/Compat.h"
#include "base/KvError.h"
#include "data/SqlRunner.h"
#include "documents/ManufacturingSheet.h"
#include "shell/CommandRegistry.h"

#include <QImage>

#include <cmath>

namespace {

using qvtest::joined;

// Batch 1234 of 1000 kg for order lines 12 (client 10) and 13 (client 11):
// formulas 20 and 21 at 33.5 and 66.5 %, three raw materials (one weighed
// 994 kg of 1000, one from bags not weighed, one weighed exactly), within
// the band (5, 10) up to 2000 kg.
class ManufacturingSheetTest : public qvtest::DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        if (IsSkipped()) return;
        insertRow("fab", {{"idfab", 1234}, {"nomfab", ""}, {"dateheurefab", "202612141030"}, {"quantitefab", 1000},
                          {"quantitedest", 1000}, {"nomtechnicien", "Jean"}, {"siloattente", "S3"}});
        insertRow("fab_formule", {{"idfabformule", 1}, {"idfab", 1234}, {"idformulecompo", 200}, {"pourcentformule", 33.5}});
        insertRow("fab_formule", {{"idfabformule", 2}, {"idfab", 1234}, {"idformulecompo", 210}, {"pourcentformule", 66.5}});
        insertRow("commande_fab", {{"idcommandefab", 1}, {"idproduit", 12}, {"idfab", 1234}, {"quantite", 600}});
        insertRow("commande_fab", {{"idcommandefab", 2}, {"idproduit", 13}, {"idfab", 1234}, {"quantite", 400}});
        insertRow("fab_mp", {{"idfabmp", 1}, {"idfab", 1234}, {"idmp", 2}, {"nocellule", "C1"}, {"pourcentmp", 60},
                             {"quantitefabmp", 1000}, {"quantitepesee", 994}, {"dateheure", ""}, {"nosac", ""}});
        insertRow("fab_mp", {{"idfabmp", 2}, {"idfab", 1234}, {"idmp", 3}, {"nocellule", "$"}, {"pourcentmp", 0},
                             {"quantitefabmp", 300}, {"quantitepesee", QVariant()}, {"dateheure", ""}, {"nosac", ""}});
        insertRow("fab_mp", {{"idfabmp", 3}, {"idfab", 1234}, {"idmp", 4}, {"nocellule", "C4"}, {"pourcentmp", 10},
                             {"quantitefabmp", 100}, {"quantitepesee", 100}, {"dateheure", ""}, {"nosac", ""}});
        insertRow("tolerance", {{"idtolerance", 1}, {"quantitesup", 2000}, {"variationinf", 5}, {"variationsup", 10}});
    }

    void parametre(const QString& nom, const QString& valeur) {
        KorvaneData::Execute("DELETE FROM parametre WHERE nomparam = ?", {nom});
        insertRow("parametre", {{"nomparam", nom}, {"descparam", ""}, {"typeparam", "1"}, {"valeurparam", valeur}});
    }

    static QStringList cells(const PrintTable& t) {
        QStringList out;
        for (const QStringList& row : t.Rows) out << row.join(" | ");
        return out;
    }

    // The colour each text of the first sheet was placed in, by its text.
    static QColor colourOf(const ClsKorvanePrint& job, const QString& text) {
        for (const Print::PrintText* t : job.sheet(1)->all<Print::PrintText>())
            if (t->text == text) return t->color;
        ADD_FAILURE() << "no text " << text.toStdString();
        return {};
    }

    // Whether the first page of the PDF, rendered as a viewer draws it, holds any red.
    bool pdfHasRed(const ClsKorvanePrint& job, const QString& name) {
        const QString pdf = env.root() + name + ".pdf";
        if (!Print::RenderToPdf(job, pdf)) return false;
        const QImage image(qvtest::pdfFirstPagePng(pdf, 60, env.root() + name));
        EXPECT_FALSE(image.isNull());
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.red() > 150 && c.green() < 100 && c.blue() < 100) return true;
            }
        return false;
    }
};

TEST_P(ManufacturingSheetTest, PlainSheetReadBackFromThePdf) {
    KorvaneData::Execute("UPDATE modele_eti SET adresse1 = ? WHERE nommodele = ?", {"Moulin Testard", "Standard"});
    KorvaneData::Execute("UPDATE commande_produit SET quantitecommandee = 12500, quantitesac = 1000 WHERE idproduit = 12");
    ClsKorvanePrint job;
    ASSERT_TRUE(Documents::LayOutBonFabrication(job, 1234, "A", false));
    EXPECT_EQ(job.docKey(), "BonFabrication");
    EXPECT_EQ(job.templatePath(), "Printer\\bonfab.dat");
    EXPECT_EQ(job.outputFileName(), "bonfab_1234");
    EXPECT_EQ(job.GetVariable("CODEFORMULE"), "34");
    EXPECT_EQ(job.GetVariable("QUANTITE"), "1000");
    EXPECT_LT(job.varNames().indexOf("ADDRESS4"), job.varNames().indexOf("CODEFORMULE"));
    ASSERT_EQ(job.tables().size(), 2);
    // 33.5 % becomes 34 before it is applied, 66.5 % becomes 66 (halves to even).
    EXPECT_EQ(cells(job.tables()[0]), QStringList({"VL 18 | 33,5 | 340", "VL Croissance | 66,5 | 660"}));
    EXPECT_EQ(cells(job.tables()[1]), QStringList({"60 | 1000 | BLÉ | C1", " | 300 | MINÉRAL | [sacs]", "10 | 100 | MAÏS | C4"}));

    const auto pages = pdfPages(job, "bonfab");
    ASSERT_EQ(pages.size(), 1);
    const QString text = joined(pages[0]);
    const QString nbsp = QString(QChar(0x00A0));
    for (const char* expected : {"Moulin Testard", "BON DE FABRICATION N° 1234", "Code formule : 34", "Quantité : 1000 kg",
                                 "Silo d'attente : S3", "Technicien : Jean", "lundi 14 décembre 2026 10h30", "GAEC du Lac",
                                 "EARL Voisine", "VL 18 33,5 340", "VL Croissance 66,5 660", "60 1000 BLÉ C1",
                                 "300 MINÉRAL [sacs]", "10 100 MAÏS C4"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    // Two order lines: each town line tells its ordered quantity and its bags.
    EXPECT_TRUE(text.contains("35000 Rennes (12 500 kg) (par 1 000 kg)")) << text.toStdString();
    EXPECT_TRUE(text.contains("EARL Voisine\n(500 kg)")) << text.toStdString();
    EXPECT_FALSE(text.contains("#")) << text.toStdString();
    // The raw materials sit below the formulas (their Y is FORMULES.BOTTOM).
    EXPECT_LT(text.indexOf("VL Croissance 66,5 660"), text.indexOf("Matière première"));
    // The second client stands "Height" (11 mm) below the first; which one comes
    // first is the server's order.
    KorvaneFunctions::Single first = 0, second = 0;
    for (const Print::PrintText* t : job.sheet(1)->all<Print::PrintText>()) {
        if (t->text == "GAEC du Lac") first = KorvaneFunctions::Single(t->rect.y());
        if (t->text == "EARL Voisine") second = KorvaneFunctions::Single(t->rect.y());
    }
    EXPECT_NEAR(std::abs(second - first), 11, 0.01);
}

TEST_P(ManufacturingSheetTest, CumulativeSheetReadBackFromThePdf) {
    parametre("BonFabricationAvecCumul", "1");
    KorvaneData::Execute("UPDATE fab_mp SET quantitefabmp = 600 WHERE idfabmp = 1");
    KorvaneData::Execute("DELETE FROM commande_fab WHERE idproduit = 13");
    ClsKorvanePrint job;
    ASSERT_TRUE(Documents::LayOutBonFabrication(job, 1234, "A", false));
    EXPECT_EQ(job.templatePath(), "Printer\\bonfabcumul.dat");
    EXPECT_EQ(cells(job.tables()[1]),
              QStringList({"60 | 600 | BLÉ | C1 | 600", " | 300 | MINÉRAL | [sacs] | 900", "10 | 100 | MAÏS | C4 | 1000"}));
    const QString text = joined(pdfPages(job, "bonfabcumul").value(0));
    for (const char* expected : {"Cumul (kg)", "60 600 BLÉ C1 600", "300 MINÉRAL [sacs] 900", "10 100 MAÏS C4 1000"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    // One order line: no quantity on its town line.
    EXPECT_TRUE(text.contains("35000 Rennes")) << text.toStdString();
    EXPECT_FALSE(text.contains("Rennes (")) << text.toStdString();

    // The weighing flag wins over the setting.
    ClsKorvanePrint weighing;
    ASSERT_TRUE(Documents::LayOutBonFabrication(weighing, 1234, "A", true));
    EXPECT_EQ(weighing.templatePath(), "Printer\\bonfabpesee.dat");
}

TEST_P(ManufacturingSheetTest, WeighingSheetReadBackFromThePdf) {
    ClsKorvanePrint job;
    ASSERT_TRUE(Documents::LayOutBonFabrication(job, 1234, "A", true));
    EXPECT_EQ(job.templatePath(), "Printer\\bonfabpesee.dat");
    EXPECT_EQ(cells(job.tables()[1]), QStringList({"60 | BLÉ | 1000 | 994 | 0,6 | C1", " | MINÉRAL | 300 | - | - | [sacs]",
                                                   "10 | MAÏS | 100 | 100 | - | C4"}));
    EXPECT_EQ(colourOf(job, "994"), QColor(Qt::red));
    EXPECT_EQ(colourOf(job, "BLÉ"), QColor(Qt::red));
    EXPECT_EQ(colourOf(job, "MAÏS"), QColor(Qt::black));
    const QString text = joined(pdfPages(job, "bonfabpesee").value(0));
    for (const char* expected : {"PESÉES", "Écart %", "60 BLÉ 1000 994 0,6 C1", "MINÉRAL 300 - - [sacs]", "10 MAÏS 100 100 - C4"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    EXPECT_TRUE(pdfHasRed(job, "red"));

    // The band's bounds are within; no band at all asks for the exact weight.
    struct Case {
        int weighed;
        bool red;
        const char* deviation;
    };
    for (const Case c : {Case{994, true, "0,6"}, Case{995, false, "0,5"}, Case{1010, false, "1,0"}, Case{1011, true, "1,1"},
                         Case{1000, false, "-"}}) {
        KorvaneData::Execute("UPDATE fab_mp SET quantitepesee = ? WHERE idfabmp = 1", {c.weighed});
        ClsKorvanePrint sheet;
        ASSERT_TRUE(Documents::LayOutBonFabrication(sheet, 1234, "A", true));
        EXPECT_EQ(sheet.tables()[1].Rows[0].value(4), c.deviation) << c.weighed;
        EXPECT_EQ(colourOf(sheet, "BLÉ"), c.red ? QColor(Qt::red) : QColor(Qt::black)) << c.weighed;
        if (c.weighed == 995) {
            EXPECT_FALSE(pdfHasRed(sheet, "black"));
        }
    }
    KorvaneData::Execute("DELETE FROM tolerance");
    ClsKorvanePrint exact;
    ASSERT_TRUE(Documents::LayOutBonFabrication(exact, 1234, "A", true));
    EXPECT_EQ(colourOf(exact, "MAÏS"), QColor(Qt::black));
    EXPECT_EQ(colourOf(exact, "MINÉRAL"), QColor(Qt::black));
}

TEST_P(ManufacturingSheetTest, FormulaCode) {
    for (const auto& [idfab, code] : std::vector<std::pair<int, QString>>{{1234, "34"}, {1250, "00"}, {7, "07"}, {49, "49"}})
        EXPECT_EQ(Documents::CodeFormule(idfab), code) << idfab;
}

// Cahiers des charges with the "BNR" warning, then the instructions of the order
// rather than its client's; nothing at all prints no closing text.
TEST_P(ManufacturingSheetTest, ClosingText) {
    const auto closing = [&] {
        ClsKorvanePrint job;
        EXPECT_TRUE(Documents::LayOutBonFabrication(job, 1234, "A", false));
        // Every closing text starts with a line break; no other text of the sheet does.
        for (const Print::PrintText* t : job.sheet(1)->all<Print::PrintText>())
            if (t->text.startsWith("\r\n")) return t->text;
        return QString();
    };
    // Both formulas meet "OGM".
    EXPECT_EQ(closing(), "\r\nSans OGM");

    insertRow("cdc", {{"idcdc", 5}, {"titrecdc", "BNR"}, {"textecdc", "Sans urée"}, {"defautcdc", "0"}, {"blligne", "0"}});
    insertRow("formule_cdc", {{"idformulecdc", 3}, {"idformule", 20}, {"idcdc", 5}});
    insertRow("formule_cdc", {{"idformulecdc", 4}, {"idformule", 21}, {"idcdc", 5}});
    KorvaneData::Execute("UPDATE client SET consignesfab = ? WHERE idclient = 10", {"Du client"});
    KorvaneData::Execute("UPDATE commande SET consignesfab = ? WHERE idcommande = 100", {"De la commande"});
    KorvaneData::Execute("DELETE FROM commande_fab WHERE idproduit = 13");
    EXPECT_EQ(closing(), QString("\r\nSans OGM\r\nSans urée\r\n     ATTENTION FABRIQUER UN LOT PRECEDENT SANS UREE\r\n"
                                 "     ET BALAYAGE OBLIGATOIRE AVANT FABRICATION BNR\r\n\r\nDe la commande"));
    ClsKorvanePrint job;
    ASSERT_TRUE(Documents::LayOutBonFabrication(job, 1234, "A", false));
    const QString text = joined(pdfPages(job, "fin").value(0));
    for (const char* expected : {"Sans urée", "ATTENTION FABRIQUER UN LOT PRECEDENT SANS UREE", "De la commande"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains("Du client")) << text.toStdString();

    // The client's own instructions when the order has none.
    KorvaneData::Execute("UPDATE commande SET consignesfab = '' WHERE idcommande = 100");
    EXPECT_TRUE(closing().endsWith("BNR\r\n\r\nDu client"));
    KorvaneData::Execute("DELETE FROM formule_cdc");
    KorvaneData::Execute("UPDATE client SET consignesfab = ''");
    EXPECT_EQ(closing(), "");
}

// No batch: one beep. A formula without share rows, a weighed line planned at
// 0 kg and a template without a numeric "Height" are failures: nothing shown.
TEST_P(ManufacturingSheetTest, MissingBatchDefaultsAndFailures) {
    Documents::ImprimerBonFabrication(999, "A", false);
    EXPECT_EQ(ui->beeps, 1);
    EXPECT_TRUE(ui->dialogTitles.isEmpty());

    KorvaneData::Execute("DELETE FROM fab_formule");
    KorvaneData::Execute("DELETE FROM fab_mp WHERE idfabmp <> 3");
    {
        ClsKorvanePrint job;
        ASSERT_TRUE(Documents::LayOutBonFabrication(job, 1234, "A", true));
        EXPECT_EQ(cells(job.tables()[0]), QStringList({"Formule personnalisée | 100 | 1000"}));
    }
    KorvaneData::Execute("UPDATE fab_mp SET quantitefabmp = 0 WHERE idfabmp = 3");
    {
        ClsKorvanePrint job;
        EXPECT_THROW(Documents::LayOutBonFabrication(job, 1234, "A", true), KorvaneFunctions::KvError);
    }
    env.writeFile(env.home() + "Printer/bonfab.dat", qvtest::TempEnv::readFile(QV_SOURCE_SHARE_DIR "/Printer/bonfab.dat")
                                                         .replace("Height=11", "Height=haut"));
    {
        ClsKorvanePrint job;
        EXPECT_THROW(Documents::LayOutBonFabrication(job, 1234, "A", false), KorvaneFunctions::KvError);
    }
}

// The command target the batch editor and the command words call: the preview opens.
TEST_P(ManufacturingSheetTest, RegisteredTargetPreviews) {
    Documents::InstallManufacturingSheet();
    ASSERT_TRUE(KorvaneMain::CommandRegistry::has("ImprimerBonFabrication"));
    KorvaneMain::CommandRegistry::call(KorvaneMain::targets::ImprimerBonFabrication, 1234, QString("A"), true);
    KorvaneMain::CommandRegistry::remove("ImprimerBonFabrication");
    ASSERT_EQ(ui->dialogTitles.size(), 1);
    EXPECT_TRUE(ui->dialogTitles[0].startsWith("Aperçu avant impression")) << ui->dialogTitles[0].toStdString();
    EXPECT_EQ(ui->beeps, 0);
}

QV_DB_TEST_SUITE(ManufacturingSheetTest);

}  // namespace
