// The order form: variables, formulas with their kilograms (halves to even),
// the raw materials added, and the form read back from its PDF as laid out by
// the shipped template.
#include "DocumentFixture.h"

#include "base/Compat.h"
#include "data/SqlRunner.h"
#include "documents/OrderForm.h"

namespace {

using qvtest::joined;

class OrderFormTest : public qvtest::DocumentTest {
protected:
    QStringList cells(const PrintTable& t) {
        QStringList out;
        for (const QStringList& row : t.Rows) out << row.join(" | ");
        return out;
    }
};

TEST_P(OrderFormTest, ShippedTemplateReadBackFromThePdf) {
    KorvaneData::Execute("UPDATE modele_eti SET adresse1 = ? WHERE nommodele = ?", {"Moulin Testard", "Standard"});
    ClsKorvanePrint job;
    ASSERT_TRUE(Documents::LayOutBonCommande(job, 12, "A"));
    EXPECT_EQ(job.docKey(), "BonCommande");
    EXPECT_EQ(job.templatePath(), "Printer\\boncommande.dat");
    EXPECT_EQ(job.outputFileName(), "boncommande_12");
    EXPECT_EQ(job.GetVariable("NOMPRODUIT"), "VL 18 mélange + MINÉRAL [25 kg]");
    EXPECT_EQ(job.GetVariable("QUANTITE"), "1001 kg");
    EXPECT_EQ(job.GetVariable("CDC"), "");
    // The letterhead is defined first, so its variables are replaced first.
    EXPECT_LT(job.varNames().indexOf("ADDRESS4"), job.varNames().indexOf("NOPRODUIT"));

    ASSERT_EQ(job.tables().size(), 2);
    // 50 % of 1001 kg is 500.5, which rounds to the even 500.
    EXPECT_EQ(cells(job.tables()[0]), QStringList({"VL 18 | 50 | 500", "VL Croissance | 50 | 500"}));
    // A raw material added by weight has no percentage.
    EXPECT_EQ(cells(job.tables()[1]), QStringList({" | 25 | MINÉRAL"}));

    const auto pages = pdfPages(job, "boncommande");
    ASSERT_EQ(pages.size(), 1);
    const QString text = joined(pages[0]);
    for (const char* expected : {"Moulin Testard", "BON DE COMMANDE N° 12", "GAEC du Lac", "35000 Rennes", "VL 18 mélange + MINÉRAL [25 kg]",
                                 "1001 kg", "mardi 15 décembre 2026", "Formule % Quantité (kg)", "VL 18 50 500",
                                 "VL Croissance 50 500", "MINÉRAL"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains("#")) << text.toStdString();
    // The raw-material table sits below the formulas (its Y is FORMULES.BOTTOM).
    EXPECT_LT(text.indexOf("VL Croissance 50 500"), text.indexOf("Matière première ajoutée"));
}

// The quantity line with a bag weight, the cahier-des-charges texts, a line
// without formulas or raw materials, a share that does not round to a half.
TEST_P(OrderFormTest, QuantitiesCahiersDesChargesAndDefaults) {
    KorvaneData::Execute("UPDATE commande_produit SET quantitesac = 1000, quantitecommandee = 12500 WHERE idproduit = 15");
    KorvaneData::Execute("UPDATE commande_formule SET pourcentformule = 33.3 WHERE idproduit = 15");
    insertRow("client_cdc", {{"idclientcdc", 1}, {"idclient", 10}, {"idcdc", 2}});
    insertRow("cdc", {{"idcdc", 3}, {"titrecdc", "Vide"}, {"textecdc", ""}, {"defautcdc", "0"}, {"blligne", "0"}});
    insertRow("client_cdc", {{"idclientcdc", 2}, {"idclient", 10}, {"idcdc", 3}});
    {
        ClsKorvanePrint job;
        ASSERT_TRUE(Documents::LayOutBonCommande(job, 15, "A"));
        EXPECT_EQ(job.GetVariable("QUANTITE"), QString("12500 kg\r\n (par 1") + QChar(0x00A0) + "000 kg)");
        EXPECT_EQ(job.GetVariable("CDC"), "\r\nSans OGM");
        ASSERT_EQ(job.tables().size(), 1);  // no raw material: no second table at all
        EXPECT_EQ(cells(job.tables()[0]), QStringList({QString("VL Croissance | ") + KorvaneFunctions::CStr(KorvaneFunctions::Single(33.3f)) + " | 4162"}));
    }
    KorvaneData::Execute("DELETE FROM commande_formule WHERE idproduit = 15");
    KorvaneData::Execute("UPDATE commande_produit SET quantitecommandee = 1000 WHERE idproduit = 15");
    KorvaneData::Execute("UPDATE commande_formule SET pourcentformule = 33.3 WHERE idproduit = 12");
    {
        ClsKorvanePrint job;
        ASSERT_TRUE(Documents::LayOutBonCommande(job, 15, "A"));
        EXPECT_EQ(cells(job.tables()[0]), QStringList({"Formule personnalisée | 100 | 1000"}));
    }
    KorvaneData::Execute("UPDATE commande_produit SET quantitecommandee = 1000 WHERE idproduit = 12");
    {
        ClsKorvanePrint job;
        ASSERT_TRUE(Documents::LayOutBonCommande(job, 12, "A"));
        EXPECT_EQ(job.tables()[0].Rows[0].value(2), "333");
    }
}

// An unknown line beeps and shows nothing; an empty wished date prints
// 1 January 2000; "§" in the template's format becomes a quoted literal.
TEST_P(OrderFormTest, MissingLineAndDateFormat) {
    Documents::ImprimerBonCommande(999, "A");
    EXPECT_EQ(ui->beeps, 1);
    EXPECT_TRUE(ui->dialogTitles.isEmpty());

    KorvaneData::Execute("UPDATE commande SET datesouhaitee = '' WHERE idcommande = 100");
    env.writeFile(env.home() + "Printer/boncommande.dat",
                  qvtest::TempEnv::readFile(QV_SOURCE_SHARE_DIR "/Printer/boncommande.dat")
                      .replace("Format=dddd dd mmmm yyyy", "Format=\xa7le\xa7 d/mm/yyyy"));
    ClsKorvanePrint job;
    ASSERT_TRUE(Documents::LayOutBonCommande(job, 12, "A"));
    const QString text = joined(pdfPages(job, "date").value(0));
    EXPECT_TRUE(text.contains("le 1/01/2000")) << text.toStdString();
}

// The preview opens on the form: the road every caller takes with "A".
TEST_P(OrderFormTest, PreviewOpens) {
    Documents::ImprimerBonCommande(12, "A");
    ASSERT_EQ(ui->dialogTitles.size(), 1);
    EXPECT_TRUE(ui->dialogTitles[0].startsWith("Aperçu avant impression")) << ui->dialogTitles[0].toStdString();
    EXPECT_EQ(ui->beeps, 0);
}

QV_DB_TEST_SUITE(OrderFormTest);

}  // namespace
