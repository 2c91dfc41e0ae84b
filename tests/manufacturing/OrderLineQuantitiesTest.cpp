// What an order line really used, raw material by raw material, and the
// client accounts drawing on it through manufacturing's service.
#include "FakeServices.h"
#include "OrderFixture.h"
#include "clients/AccountLedger.h"
#include "manufacturing/ManufacturingServices.h"
#include "manufacturing/OrderLineComposition.h"

namespace {

using namespace Clients;
using namespace Manufacturing;
using Quantites = QList<QPair<qint32, double>>;

class OrderLineQuantitiesTest : public qvtest::OrderTest {
protected:
    void SetUp() override {
        OrderTest::SetUp();
        if (IsSkipped()) return;
        insertRow("parametre", {{"nomparam", "FacturationLigne"}, {"valeurparam", "0"}});
        commande(1, 10);
    }
    void modePese() { KorvaneData::Execute("UPDATE parametre SET valeurparam = '1' WHERE nomparam = 'FacturationLigne'"); }
};

// Without batch: one entry, the first raw material's key with the ordered
// kilograms (of the listed raw materials), scaled to the weighed quantity.
TEST_P(OrderLineQuantitiesTest, WithoutBatch) {
    ligne(101, 1, 1000, 0);
    commandeMP(101, 1, 80, 800);
    commandeMP(101, 2, 20, 200);
    EXPECT_EQ(GetQuantitesMPProduit(101, {}), (Quantites{{1, 1000}}));
    EXPECT_EQ(GetQuantitesMPProduit(101, {2}), (Quantites{{1, 200}}));
    EXPECT_EQ(GetQuantitesMPProduit(101, {7}), Quantites{});
    KorvaneData::Execute("UPDATE commande_produit SET quantitepesee = 1100 WHERE idproduit = 101");
    EXPECT_EQ(GetQuantitesMPProduit(101, {2}), (Quantites{{1, 220}}));
    modePese();
    EXPECT_EQ(GetQuantitesMPProduit(101, {2}), (Quantites{{1, 200}}));
    ligne(102, 1);
    EXPECT_EQ(GetQuantitesMPProduit(102, {}), Quantites{});
}

// A line taking 1 000 kg of each of two 2 000 kg batches gets half of every
// raw material of each, summed into one entry and moved to the end when it
// grows; raw materials added by weight are left out.
TEST_P(OrderLineQuantitiesTest, FromTwoBatches) {
    ligne(101, 1, 2000, 0);
    commandeMP(101, 1, 70, 1400);
    commandeMP(101, 2, 30, 600);
    fab(7, 2000);
    fabMP(7, 1, 70, 1400, 1396);
    fabMP(7, 2, 30, 600, 604);
    fabMP(7, 9, 0, 20, 20);
    fab(8, 2000);
    fabMP(8, 2, 30, 600);
    fabMP(8, 1, 70, 1400);
    commandeFab(101, 7, 1000);
    commandeFab(101, 8, 1000);
    EXPECT_EQ(GetQuantitesMPProduit(101, {}), (Quantites{{2, 600}, {1, 1400}}));
    EXPECT_EQ(GetQuantitesMPProduit(101, {1}), (Quantites{{1, 1400}}));
    // Invoicing weighed quantities: weighings where there are some.
    modePese();
    EXPECT_EQ(GetQuantitesMPProduit(101, {}), (Quantites{{2, 602}, {1, 1398}}));
    // Not weighed mode with a weighed line: the plan scaled to it.
    KorvaneData::Execute("UPDATE parametre SET valeurparam = '0' WHERE nomparam = 'FacturationLigne'");
    KorvaneData::Execute("UPDATE commande_produit SET quantitepesee = 1800 WHERE idproduit = 101");
    EXPECT_EQ(GetQuantitesMPProduit(101, {}), (Quantites{{2, 540}, {1, 1260}}));
}

// A batch of 0 kg cannot share itself out: the failure reaches the caller.
TEST_P(OrderLineQuantitiesTest, EmptyBatchFails) {
    ligne(101, 1);
    fab(7, 0);
    fabMP(7, 1, 100, 0);
    commandeFab(101, 7, 0);
    EXPECT_ANY_THROW(GetQuantitesMPProduit(101, {}));
}

// The client accounts' computation takes manufacturing's quantities: the
// minerals added by weight come off the contract, and the grain exchange is
// drawn by what the line's batches used of its cereal.
TEST_P(OrderLineQuantitiesTest, AccountsDrawOnManufacturing) {
    OrderLineQuantitiesService service;
    qvtest::ScopedService<Clients::OrderLineQuantities> installed(Clients::services::orderLineQuantities, &service);
    ligne(101, 1, 2000, 0);
    commandeMP(101, 1, 70, 1400);
    commandeMP(101, 2, 30, 600);
    commandeMP(101, 9, 0, 50);
    insertRow("commande_formule", {{"idproduit", 101}, {"idformulecompo", 50}, {"pourcentformule", 100}});
    insertRow("formule", {{"idformule", 5}, {"nomformule", "VL"}});
    insertRow("formule_compo", {{"idformulecompo", 50}, {"idformule", 5}});
    fab(7, 4000);
    fabMP(7, 1, 70, 2800, 2790);
    fabMP(7, 2, 30, 1200, 1210);
    commandeFab(101, 7, 2000);
    insertRow("contrat_client", {{"idcontrat", 1}, {"idclient", 10}, {"idformule", 5}, {"quantitecontrat", 5000}, {"quantiterestante", 5000}});
    insertRow("contrat_op", {{"idopcontrat", 1}, {"idcontrat", 1}, {"idproduit", 101}, {"quantiteop", 0}, {"dateheureop", "202612010800"}});
    insertRow("echange_mp", {{"idechangemp", 1}, {"nomechangemp", "Orge"}});
    insertRow("echange_compo", {{"idechangemp", 1}, {"idmp", 2}});
    insertRow("echange_client", {{"idechange", 2}, {"idclient", 10}, {"idmp", 2}, {"quantiteechange", 3000}, {"quantiterestante", 3000},
                                 {"decouvert", "0"}});
    insertRow("echange_op", {{"idopechange", 1}, {"idechange", 2}, {"idproduit", 101}, {"quantiteop", 0}, {"dateheureop", "202612010800"}});
    modePese();

    CalculerOp(101, 2000);
    EXPECT_EQ(KorvaneData::GetCount("SELECT quantiteop FROM contrat_op WHERE idopcontrat = 1"), 1950);
    EXPECT_EQ(KorvaneData::GetCount("SELECT quantiteop FROM echange_op WHERE idopechange = 1"), 605);
    EXPECT_EQ(KorvaneData::GetCount("SELECT quantiterestante FROM echange_client WHERE idechange = 2"), 2395);
}

QV_DB_TEST_SUITE(OrderLineQuantitiesTest);

}  // namespace
