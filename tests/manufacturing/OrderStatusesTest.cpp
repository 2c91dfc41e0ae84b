// Order-line and order statuses from the trips and delivery notes, the
// deletion of an order line with everything hanging on it, and the look-ups
// from an order or a line to its client.
#include "OrderFixture.h"
#include "manufacturing/OrderStatuses.h"

namespace {

using namespace Manufacturing;
using KorvaneData::GetCount;

class OrderStatusesTest : public qvtest::OrderTest {};

// Each line of the table is one situation of the line's trips.
TEST_P(OrderStatusesTest, LineStatusFromTripsAndDeliveryNotes) {
    commande(1, 10);
    const struct {
        const char* name;
        QList<std::pair<int, const char*>> trips;  // (trip, statutplanning)
        QList<int> notesOfClient;                  // trips where client 10 has a delivery note
        QList<int> notesOfOther;                   // trips where another client has one
        const char* expected;
    } cases[] = {
        {"no trip", {}, {}, {}, "0"},
        {"open trip", {{1, "0"}}, {}, {}, "1"},
        {"open trip, note of another client", {{1, "0"}}, {}, {1}, "1"},
        {"open trip, note of the same client and trip", {{1, "0"}}, {1}, {}, "2"},
        {"open and archived trips", {{1, "0"}, {2, "2"}}, {}, {}, "1"},
        {"open and archived trips, note on the archived one", {{1, "0"}, {2, "2"}}, {2}, {}, "2"},
        {"all archived", {{1, "2"}, {2, "2"}}, {}, {}, "3"},
    };
    int idproduit = 100;
    int idplanning = 1;
    for (const auto& c : cases) {
        ligne(++idproduit, 1);
        QMap<int, int> trips;  // case trip → stored trip
        for (const auto& [t, statut] : c.trips) {
            trips[t] = ++idplanning;
            voyage(idplanning, statut);
            charge(idplanning, idproduit);
        }
        for (int t : c.notesOfClient) bl(10, trips[t]);
        for (int t : c.notesOfOther) bl(11, trips[t]);
        CalcStatutProduit(idproduit);
        EXPECT_EQ(statutProduit(idproduit), c.expected) << c.name;
    }
}

// A delivery note covers all the lines of its client on its trip, whichever
// lines it lists; the order follows its least advanced line.
TEST_P(OrderStatusesTest, OrderFollowsItsLowestLine) {
    commande(1, 10);
    ligne(101, 1);
    ligne(102, 1);
    voyage(1, "0");
    voyage(2, "2");
    charge(1, 101);
    charge(2, 102);
    bl(10, 1);
    CalcStatutProduit(102);
    EXPECT_EQ(statutProduit(102), "3");
    EXPECT_EQ(statutCommande(1), "0");  // line 101 not recomputed yet
    CalcStatutProduit(101);
    EXPECT_EQ(statutProduit(101), "2");
    EXPECT_EQ(statutCommande(1), "2");

    // Taking the line off its trip brings it back to '0', and its order.
    KorvaneData::Execute("DELETE FROM commande_planning WHERE idproduit = 101");
    CalcStatutProduit(101);
    EXPECT_EQ(statutProduit(101), "0");
    EXPECT_EQ(statutCommande(1), "0");
}

// Without lines, or with a NULL stored status, an order keeps what it has; a
// missing order changes nothing.
TEST_P(OrderStatusesTest, OrderWithoutLinesOrStatusKeepsIt) {
    commande(1, 10, "2");
    CalcStatutCommande(1);
    EXPECT_EQ(statutCommande(1), "2");
    CalcStatutCommande(99);
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM commande"), 1);
}

// The recomputation of every order leaves the delivered ones alone, even when
// a line went back below '3', and brings the others in line with their lines.
TEST_P(OrderStatusesTest, AllOrdersSkipDelivered) {
    commande(1, 10, "3");
    ligne(101, 1);
    commande(2, 10, "0");
    ligne(201, 2);
    ligne(202, 2);
    KorvaneData::Execute("UPDATE commande_produit SET statutproduit = '1' WHERE idproduit = 201");
    KorvaneData::Execute("UPDATE commande_produit SET statutproduit = '3' WHERE idproduit = 202");
    commande(3, 10, "0");
    ligne(301, 3);
    KorvaneData::Execute("UPDATE commande_produit SET statutproduit = '3' WHERE idproduit = 301");
    CalcStatutCommandes();
    EXPECT_EQ(statutCommande(1), "3");
    EXPECT_EQ(statutCommande(2), "1");
    EXPECT_EQ(statutCommande(3), "3");
}

// Everything that hangs on the line goes with it; the accounts it drew on get
// their kilograms back; batches, the order and other lines stay.
TEST_P(OrderStatusesTest, DeleteProduitTakesEverythingAlong) {
    commande(1, 10, "1");
    ligne(101, 1);
    ligne(102, 1);
    insertRow("contrat_client", {{"idcontrat", 1}, {"idclient", 10}, {"idformule", 5}, {"quantitecontrat", 10000}, {"quantiterestante", 6000}});
    insertRow("contrat_op", {{"idcontrat", 1}, {"idproduit", 101}, {"quantiteop", 3000}, {"dateheureop", "202612010800"}});
    insertRow("contrat_op", {{"idcontrat", 1}, {"idproduit", 102}, {"quantiteop", 1000}, {"dateheureop", "202612010800"}});
    insertRow("echange_client", {{"idechange", 2}, {"idclient", 10}, {"idmp", 3}, {"quantiteechange", 5000}, {"quantiterestante", 4000}});
    insertRow("echange_op", {{"idechange", 2}, {"idproduit", 101}, {"quantiteop", 1000}, {"dateheureop", "202612010800"}});
    insertRow("boni_client", {{"idboni", 3}, {"idclient", 10}, {"quantiteboni", 800}, {"quantiterestante", 500}});
    insertRow("boni_op", {{"idboni", 3}, {"idproduit", 101}, {"quantiteop", 300}, {"dateheureop", "202612010800"}});
    fab(7, 2000);
    commandeFab(101, 7, 1000);
    insertRow("commande_formule", {{"idproduit", 101}, {"idformulecompo", 50}, {"pourcentformule", 100}});
    commandeMP(101, 3, 100, 1000);
    insertRow("commande_mp_produit", {{"idproduit", 101}, {"nocellule", "C1"}});
    voyage(1, "0");
    charge(1, 101);
    insertRow("preplanning_produit", {{"idpreplanning", 1}, {"idproduit", 101}});

    DeleteProduit(101);
    for (const char* table : {"boni_op", "contrat_op", "echange_op", "commande_fab", "commande_formule", "commande_mp",
                              "commande_mp_produit", "commande_planning", "preplanning_produit", "commande_produit"})
        EXPECT_EQ(GetCount(QString("SELECT COUNT(*) FROM %1 WHERE idproduit = 101").arg(table)), 0) << table;
    EXPECT_EQ(GetCount("SELECT quantiterestante FROM contrat_client WHERE idcontrat = 1"), 9000);
    EXPECT_EQ(GetCount("SELECT quantiterestante FROM echange_client WHERE idechange = 2"), 5000);
    EXPECT_EQ(GetCount("SELECT quantiterestante FROM boni_client WHERE idboni = 3"), 800);
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM commande_produit WHERE idproduit = 102"), 1);
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM fab WHERE idfab = 7"), 1);
    EXPECT_EQ(statutCommande(1), "1");
}

TEST_P(OrderStatusesTest, ClientLookUps) {
    commande(1, 10);
    ligne(101, 1);
    EXPECT_EQ(GetCommandeClientID(1), 10);
    EXPECT_EQ(GetProduitClientID(101), 10);
    EXPECT_EQ(GetCommandeClientID(2), 0);
    EXPECT_EQ(GetProduitClientID(999), 0);
}

QV_DB_TEST_SUITE(OrderStatusesTest);

}  // namespace
