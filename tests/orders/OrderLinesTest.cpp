// The order's line list and a stored line read back for the line editor:
// weighed 0 shown blank, bags or bulk, a price NULL or 0, the kind, whether it
// is made, and its formula mix and composition.
#include "../manufacturing/OrderFixture.h"
#include "base/AppState.h"
#include "orders/OrderLines.h"

namespace {

using namespace Manufacturing;
using namespace Orders;

// Each test starts from order 1 of client 10, adds its own lines, then compares what ListerLignes
// or LireLigne reads back.
class OrderLinesTest : public qvtest::OrderTest {
protected:
    void SetUp() override {
        OrderTest::SetUp();
        // A skip in the base SetUp only leaves that function, so without this check the inserts
        // below would still run.
        if (IsSkipped()) return;
        insertRow("client", {{"idclient", 10}, {"noclient", "000010"}, {"nomclient", "GAEC du Lac"}});
        commande(1, 10);
        mp(1, "Blé");
        mp(2, "Orge");
        // 11 and 12 are the composition numbers that the commande_formule rows point to: 11 is 60
        // % Blé and 40 % Orge, 12 is Blé alone.
        formule(1, 11, "VL 18", {{1, 60}, {2, 40}});
        formule(2, 12, "Porc", {{1, 100}});
    }
};

TEST_P(OrderLinesTest, ListOfTheOrder) {
    ligne(2, 1, 12000, 0);
    ligne(1, 1, 800, 795);
    KorvaneData::Execute("UPDATE commande_produit SET silolivraison = 'S2', iddepot = 3 WHERE idproduit = 1");
    const QList<LigneProduit> l = ListerLignes(1);
    ASSERT_EQ(l.size(), 2);
    EXPECT_EQ(l[0].idproduit, 1);
    EXPECT_EQ(l[0].quantite, "800");
    EXPECT_EQ(l[0].pesee, "795");
    EXPECT_EQ(l[0].silolivraison, "S2");
    EXPECT_EQ(l[0].iddepot, 3);
    EXPECT_EQ(l[1].pesee, " ");
    EXPECT_EQ(l[1].quantite, "12" + QString(QChar(0x00A0)) + "000");
    EXPECT_FALSE(l[1].iddepot);
    EXPECT_TRUE(ListerLignes(2).isEmpty());
}

TEST_P(OrderLinesTest, FormulaLineReadBack) {
    ligne(1, 1, 1000, 0);
    KorvaneData::Execute("UPDATE commande_produit SET quantitesac = 25, prixproduit = 0 WHERE idproduit = 1");
    insertRow("commande_formule", {{"idproduit", 1}, {"idformulecompo", 11}, {"pourcentformule", 40}, {"quantiteformule", 400}});
    insertRow("commande_formule", {{"idproduit", 1}, {"idformulecompo", 12}, {"pourcentformule", 60}, {"quantiteformule", 0}});
    // 84 % follows from the mix: 40 % of a formula with 60 % Blé gives 24, and 60 % of pure Blé
    // gives 60; Orge has the remaining 40 % of 40, which is 16.
    insertRow("commande_mp", {{"idproduit", 1}, {"idmp", 1}, {"pourcentmp", 84}, {"quantitecommandemp", 840}, {"prixcommandemp", 150}});
    insertRow("commande_mp", {{"idproduit", 1}, {"idmp", 2}, {"pourcentmp", 16}, {"quantitecommandemp", 160}});
    auto l = LireLigne(1);
    ASSERT_TRUE(l);
    EXPECT_TRUE(l->sacs);
    EXPECT_EQ(l->quantiteSac, "25");
    // An unweighed line reads as an empty string here, where the list gives a single blank.
    EXPECT_EQ(l->quantitePesee, "");
    EXPECT_TRUE(l->ceres);  // a price of 0: invoiced, no price shown
    EXPECT_EQ(l->prix, "");
    EXPECT_FALSE(l->mp);
    EXPECT_FALSE(l->fabrique);
    ASSERT_EQ(l->formules.lignes.size(), 2);
    EXPECT_EQ(l->formules.lignes[0], (FormuleLigne{"VL 18", "11", "40", "400", "40"}));
    // A quantity of 0 shows as a blank, while the percentage, expected in both the third and last
    // fields, is kept.
    EXPECT_EQ(l->formules.lignes[1], (FormuleLigne{"Porc", "12", "60", " ", "60"}));
    ASSERT_EQ(l->compo.lignes.size(), 2);
    EXPECT_EQ(l->compo.lignes[0].nom, "Blé");
    EXPECT_EQ(l->compo.lignes[0].quantite, "840");
    EXPECT_EQ(l->compo.lignes[0].cellule, "150");
    // Blé has a price of its own, so its cell is filled and its row bold; Orge has none and gets
    // neither.
    EXPECT_TRUE(l->compo.lignes[0].gras);
    EXPECT_EQ(l->compo.lignes[1].cellule, "");
    EXPECT_FALSE(l->compo.lignes[1].gras);

    // Made once a batch takes it; without price, not invoiced.
    fab(1, 1000);
    commandeFab(1, 1, 1000);
    KorvaneData::Execute("UPDATE commande_produit SET quantitesac = 0, prixproduit = NULL WHERE idproduit = 1");
    l = LireLigne(1);
    ASSERT_TRUE(l);
    EXPECT_TRUE(l->fabrique);
    EXPECT_FALSE(l->sacs);
    EXPECT_FALSE(l->ceres);
}

TEST_P(OrderLinesTest, RawMaterialLineAndMissingRows) {
    ligne(1, 1, 500, 0);
    insertRow("commande_mp_produit", {{"idproduit", 1}, {"nocellule", "C4"}, {"nomtechnicien", "Luc"}, {"siloattente", "A"},
                                      {"dateheure", "202612140930"}});
    auto l = LireLigne(1);
    ASSERT_TRUE(l);
    ASSERT_TRUE(l->mp);
    EXPECT_EQ(l->mp->nocellule, "C4");
    EXPECT_EQ(l->mp->dateheure, QDateTime(QDate(2026, 12, 14), QTime(9, 30)));
    EXPECT_FALSE(l->fabrique);
    // With no batch, a raw-material line counts as made once it has a stock operation number; an
    // empty date reads as no date.
    KorvaneData::Execute("UPDATE commande_mp_produit SET idstockop = 7, dateheure = '' WHERE idproduit = 1");
    l = LireLigne(1);
    EXPECT_TRUE(l->fabrique);
    EXPECT_FALSE(l->mp->dateheure);

    // No line, or its order or client gone (a site made before clients were kept).
    EXPECT_FALSE(LireLigne(99));
    // Has to come before the DELETE, since order 1 still refers to client 10.
    withoutKeptReferences();
    KorvaneData::Execute("DELETE FROM client WHERE idclient = 10");
    EXPECT_FALSE(LireLigne(1));
}

QV_DB_TEST_SUITE(OrderLinesTest);

}  // namespace
