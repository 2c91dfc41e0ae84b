// The exchange list: the cereal's raw materials used by each order line and
// what its exchange draws took, lines with neither left out, the totals row,
// and the list read back from the PDF of its shipped template.
#include "../documents/DocumentFixture.h"

#include "FixedClock.h"
#include "data/SqlRunner.h"
#include "reports/ExchangeList.h"
#include "shell/CommandRegistry.h"

namespace exchange_list {

using qvtest::joined;

QString kg(const char* grouped) { return QString::fromUtf8(grouped).replace(' ', QChar(0x00A0)); }

// The cereal "Blé échange" (60) is BLÉ. Line 12 (weighed 12 500 kg) drew
// 500 kg from the BLÉ exchange but holds no BLÉ; line 15 holds 3 000 kg of
// BLÉ; line 23, ordered 4 000 kg for the 16th at 08:30 and not weighed, holds
// 4 000 kg of BLÉ; line 13 has neither.
class ExchangeListTest : public qvtest::DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        if (IsSkipped()) return;
        KorvaneData::Execute("UPDATE modele_eti SET adresse1 = ? WHERE nommodele = ?", {"Moulin Testard", "Standard"});
        KorvaneData::Execute("UPDATE commande SET datesouhaitee = '202612150000' WHERE idcommande = 100");
        insertRow("commande", {{"idcommande", 105}, {"idclient", 10}, {"datesouhaitee", "202612160830"}, {"commentairecommande", ""}});
        insertRow("commande_produit", {{"idproduit", 23}, {"idcommande", 105}, {"nomproduit", "Orge"}, {"quantitecommandee", 4000},
                                       {"quantitesac", 0}, {"quantitepesee", 0}, {"silolivraison", ""}, {"iddepot", 11}});
        insertRow("commande_mp", {{"idcommandemp", 2}, {"idproduit", 15}, {"idmp", 2}, {"pourcentmp", 100}, {"quantitecommandemp", 3000}});
        insertRow("commande_mp", {{"idcommandemp", 3}, {"idproduit", 23}, {"idmp", 2}, {"pourcentmp", 100}, {"quantitecommandemp", 4000}});
        insertRow("echange_mp", {{"idechangemp", 61}, {"nomechangemp", "Sans composant"}});
        clock.set(std::make_unique<qvtest::FixedClock>(QDateTime(QDate(2026, 12, 14), QTime(5, 12))));
    }
    static KorvaneMain::ListPrintJob lines() {
        return {"A", "Liste des produits commandés [ du 01/12/2026 au 31/12/2026 ] + échange Blé échange",
                Reports::ExchangeLinesQuery({23, 12, 13, 15}), {}, {}, false};
    }
    qvtest::ScopedClock clock;
};

TEST_P(ExchangeListTest, QuantitiesAndTotals) {
    ClsKorvanePrint job;
    ASSERT_TRUE(Reports::LayOutListeEchanges(job, lines(), true, 60));
    EXPECT_EQ(job.docKey(), "ListeProduits");
    EXPECT_EQ(job.templatePath(), "Printer\\listeechanges.dat");
    EXPECT_EQ(job.outputFileName(), "listeechanges_2026-12-14_05h12");
    EXPECT_EQ(job.tables().value(0).Rows,
              QList<QStringList>({
                  {"12", "15/12/2026", "GAEC du Lac, Rennes [000010]", "VL 18 mélange + MINÉRAL [25 kg]", kg("12 500"), "", "500"},
                  {"15", "15/12/2026", "GAEC du Lac, Rennes [000010]", "VL Croissance", kg("3 000"), kg("3 000"), ""},
                  {"23", "16/12/2026 08h", "GAEC du Lac, Rennes [000010]", "Orge", kg("4 000"), kg("4 000"), ""},
                  {"", "", "", "", kg("19 500"), kg("7 000"), "500"},
              }));
    const auto pages = pdfPages(job, "echanges");
    ASSERT_EQ(pages.size(), 1);
    const QString text = joined(pages[0]);
    for (const char* expected : {"Moulin Testard", "Liste des produits commandés [ du 01/12/2026 au 31/12/2026 ] + échange Blé échange",
                                 "Quantité (kg) MP échange Pris sur", "23 16/12/2026 08h GAEC du Lac, Rennes [000010] Orge 4 000 4 000",
                                 "19 500 7 000 500"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
}

// A cereal without raw materials counts nothing: the totals row alone, at 0.
// No line: no document.
TEST_P(ExchangeListTest, NothingToCount) {
    ClsKorvanePrint job;
    ASSERT_TRUE(Reports::LayOutListeEchanges(job, lines(), true, 61));
    EXPECT_EQ(job.tables().value(0).Rows, QList<QStringList>({{"", "", "", "", "0", "0", "0"}}));
    KorvaneMain::ListPrintJob none = lines();
    none.sql = Reports::ExchangeLinesQuery({});
    Reports::ImprimerListeEchanges(none, true, 60);
    EXPECT_TRUE(ui->dialogTitles.isEmpty());
    Reports::ImprimerListeEchanges(lines(), true, 60);
    ASSERT_EQ(ui->dialogTitles.size(), 1);
}

QV_DB_TEST_SUITE(ExchangeListTest);

}  // namespace exchange_list
