// The trip editor's grid as the domain builds it: empty compartments, labels
// and capacities, the over-full warning, each icon rule, the "STNO" marks,
// the repair of a load beyond the truck and the one-statement swap.
#include "PlanningFixture.h"
#include "planning/PlanningGridModel.h"
#include "planning/TripGrid.h"
#include "data/SqlRunner.h"

namespace {

using Planning::GridRow;
using Planning::TripView;

class TripGridTest : public qvtest::PlanningTest {
protected:
    TripView lire(int idplanning, const Planning::TripOptions& o = {}) { return Planning::LireTrip(idplanning, o); }
    // Column 3 and column 5 of every row, "nocase|label".
    static QStringList labels(const TripView& v) {
        QStringList out;
        for (const GridRow& r : v.rows) out << r[Planning::ColNoCase].text + "|" + r[Planning::ColCase].text;
        return out;
    }
    // A line of client 10 loaded in compartment 1 of trip 1 on a 2-compartment truck.
    void uneCharge(int quantite = 1000, const QVariant& pesee = QVariant()) {
        camion(1, "Renault", 2, "12000,8000");
        planning(1, 1);
        commande(5, 10);
        ligne(50, 5, quantite, pesee);
        charge(1, 1, 50, 1);
    }
    GridRow premiere(const Planning::TripOptions& o = {}) {
        const TripView v = lire(1, o);
        EXPECT_EQ(v.outcome, TripView::Outcome::Shown);
        return v.rows.value(0);
    }
};

// An empty trip on a 4-compartment truck: one labelled row per compartment;
// capacities missing from the truck's list count 0 t.
TEST_P(TripGridTest, EmptyTripShowsEveryCompartment) {
    camion(1, "Renault", 4, "12500,8000");
    planning(1, 1);
    const TripView v = lire(1);
    ASSERT_EQ(v.outcome, TripView::Outcome::Shown);
    EXPECT_EQ(labels(v), QStringList({"1|Case 1\n12,5 t", "2|Case 2\n8 t", "3|Case 3\n0 t", "4|Case 4\n0 t"}));
    EXPECT_EQ(v.rows[0][Planning::ColIdCommandePlanning].text, "");
    EXPECT_EQ(v.header.nbcases, 4);
    EXPECT_EQ(v.header.nomchauffeur, "Marc");
    EXPECT_EQ(v.header.dateheure, QDateTime(QDate(2026, 12, 15), QTime(7, 30)));
    EXPECT_EQ(v.header.couleurDepot, KorvaneData::PaletteColor(9));
    EXPECT_TRUE(v.surcharge.isEmpty());
}

// Two loads in compartment 2 of 3: the label and the cleaning on the first
// load only, then the empty compartment 3: four rows.
TEST_P(TripGridTest, TwoLoadsInOneCompartment) {
    insertRow("changement", {{"idchangement", 1}, {"lettrechangement", "1"}, {"nomchangement", "Balayage"}, {"niveauchangement", ""}});
    camion(1, "Renault", 3, "10000,10000,10000");
    planning(1, 1);
    commande(5, 10);
    ligne(50, 5, 4000);
    ligne(51, 5, 3000);
    charge(1, 1, 50, 2, "1");
    charge(2, 1, 51, 2);
    const TripView v = lire(1);
    ASSERT_EQ(v.outcome, TripView::Outcome::Shown);
    EXPECT_EQ(labels(v), QStringList({"1|Case 1\n10 t", "2|Case 2\n10 t\nBalayage", "2|", "3|Case 3\n10 t"}));
    EXPECT_EQ(v.rows[1][Planning::ColIdCommandePlanning].text, "1");
    EXPECT_EQ(v.rows[2][Planning::ColIdProduit].text, "51");
    EXPECT_EQ(v.rows[1][Planning::ColIdClient].text, "10");
    EXPECT_EQ(v.rows[1][Planning::ColIdProduit].color, KorvaneData::PaletteColor(9));
    EXPECT_TRUE(v.rows[1][Planning::ColIdProduit].singleLine);
    EXPECT_EQ(v.rows[1][Planning::ColClient].text, "GAEC du Lac\n1 rue des Blés\n35000 Rennes\nCommercial : Paul");
    EXPECT_EQ(v.rows[1][Planning::ColFormule].text, "VL 18\n4000 kg\npas de pesée");
}

// Over-full compartments: ten per cent over the capacity is still within;
// one compartment gives the singular text, several the plural; a compartment
// without capacity is never over-full, and one is named once.
TEST_P(TripGridTest, OverloadWarningFollowsTheTenPerCentRule) {
    struct Case {
        const char* name;
        QList<std::pair<int, int>> loads;  // compartment, kg
        QString expected;
    };
    const Case cases[] = {
        {"exactly 110 %", {{1, 6000}, {1, 5000}}, ""},
        {"over 110 %", {{1, 6000}, {1, 5100}}, "Attention, la case 1 contient plus que sa capacité."},
        {"named once", {{1, 6000}, {1, 5100}, {1, 3000}}, "Attention, la case 1 contient plus que sa capacité."},
        {"two compartments", {{2, 12000}, {5, 11200}}, "Attention, les cases 2, 5 contiennent plus que leur capacité."},
        {"no capacity", {{4, 90000}}, ""},
    };
    camion(1, "Renault", 5, "10000,10000,10000,,10000");
    commande(5, 10);
    int id = 0, trip = 0;
    for (const Case& c : cases) {
        planning(++trip, 1);
        for (const auto& [nocase, kg] : c.loads) {
            ++id;
            ligne(id, 5, kg);
            charge(id, trip, id, nocase);
        }
        const TripView v = lire(trip);
        EXPECT_EQ(v.outcome, TripView::Outcome::Shown) << c.name;
        EXPECT_EQ(v.surcharge, c.expected) << c.name;
    }
    EXPECT_EQ(Planning::MessageSurcharge({"3"}), "Attention, la case 3 contient plus que sa capacité.");
}

// The batch icon: the allocation must match the order, within 3 kg only
// above 500 kg.
TEST_P(TripGridTest, AllocationIconThreeKilogramRule) {
    struct Case {
        int alloue, commande, icon;
    };
    const Case cases[] = {{1000, 1000, 1}, {1003, 1000, 1}, {997, 1000, 1}, {1004, 1000, 2},
                          {498, 500, 2},   {503, 500, 1},   {500, 500, 1},  {501, 498, 1}};
    for (const Case& c : cases) EXPECT_EQ(Planning::IconeAllocation(c.alloue, c.commande), c.icon) << c.alloue << "/" << c.commande;

    // Through the grid: the batch numbers one per line, in the batch's depot colour.
    uneCharge(1000, 1000);
    insertRow("fab", {{"idfab", 700}, {"nomfab", "VL 18"}, {"quantitefab", 600}, {"quantitedest", 600}, {"siloattente", "A3"},
                      {"conforme", "1"}, {"iddepot", 2}, {"numof", ""}});
    insertRow("fab", {{"idfab", 701}, {"nomfab", "VL 18"}, {"quantitefab", 403}, {"quantitedest", 403}, {"siloattente", "A3"},
                      {"conforme", "1"}, {"iddepot", 2}, {"numof", ""}});
    insertRow("commande_fab", {{"idproduit", 50}, {"idfab", 700}, {"quantite", 600}});
    insertRow("commande_fab", {{"idproduit", 50}, {"idfab", 701}, {"quantite", 403}});
    const GridRow r = premiere();
    EXPECT_EQ(r[Planning::ColFab], (Planning::GridCell{"700\n701", 1, KorvaneData::PaletteColor(4)}));
    EXPECT_EQ(r[Planning::ColSiloChargement].text, "A3");
}

// Each icon rule of a line with batches: weighing, conformity, stock debit,
// delivery note, SMS follow-up (the line's latest SMS) and the sending state.
TEST_P(TripGridTest, BatchLineIcons) {
    uneCharge(1000, 1000);
    option("SMSExpediteur", "MOULIN");
    insertRow("fab", {{"idfab", 700}, {"nomfab", "VL 18"}, {"quantitefab", 1000}, {"quantitedest", 1000}, {"siloattente", ""},
                      {"conforme", "1"}, {"iddepot", 1}, {"numof", ""}});
    insertRow("commande_fab", {{"idproduit", 50}, {"idfab", 700}, {"quantite", 0}});
    insertRow("fab_mp", {{"idfabmp", 1}, {"idfab", 700}, {"idmp", 1}, {"quantitefabmp", 990}, {"quantitepesee", 991}, {"idstockop", 4}});
    const Planning::TripOptions o{"MOULIN", true};
    struct Step {
        const char* what;
        const char* sql;
        int fab, pesee, stock, bl, sms, envoi;
        QString blText;
    };
    const Step steps[] = {
        {"nothing allocated yet", "UPDATE fab SET siloattente = '' WHERE idfab = 700", 0, 1, 1, 0, 3, 0, ""},
        {"allocated, client with a mobile", "UPDATE commande_fab SET quantite = 1000 WHERE idfab = 700", 1, 1, 1, 0, 3, 0, ""},
        {"a raw material not weighed", "UPDATE fab_mp SET quantitepesee = NULL WHERE idfabmp = 1", 1, 0, 1, 0, 3, 0, ""},
        {"out of tolerance wins", "UPDATE fab SET conforme = '2' WHERE idfab = 700", 1, 2, 1, 0, 3, 0, ""},
        {"not debited", "UPDATE fab_mp SET idstockop = NULL WHERE idfabmp = 1", 1, 2, 0, 0, 3, 0, ""},
        {"sent", "UPDATE commande_produit SET statutenvoi = '1' WHERE idproduit = 50", 1, 2, 0, 0, 3, 4, ""},
        {"sent and processed", "UPDATE commande_produit SET statutenvoi = '2' WHERE idproduit = 50", 1, 2, 0, 0, 3, 5, ""},
        {"problem", "UPDATE commande_produit SET statutenvoi = '3' WHERE idproduit = 50", 1, 2, 0, 0, 3, 2, ""},
        {"processed", "UPDATE commande_produit SET statutenvoi = '4' WHERE idproduit = 50", 1, 2, 0, 0, 3, 1, ""},
        {"unknown state", "UPDATE commande_produit SET statutenvoi = '7' WHERE idproduit = 50", 1, 2, 0, 0, 3, 0, ""},
        {"delivery note", "INSERT INTO bl (idbl, idclient, idplanning, facture, sms) VALUES (31, 10, 1, '0', '0')", 1, 2, 0, 1, 3, 0, "31"},
        {"SMS waiting", "INSERT INTO planning_sms (idsms, idplanning, idproduit, suivi) VALUES (1, 1, 50, '2')", 1, 2, 0, 1, 4, 0, "31"},
        {"SMS problem", "UPDATE planning_sms SET suivi = '3'", 1, 2, 0, 1, 2, 0, "31"},
        {"SMS sent again", "INSERT INTO planning_sms (idsms, idplanning, idproduit, suivi) VALUES (2, 1, 50, '2')", 1, 2, 0, 1, 4, 0, "31"},
        {"SMS delivered", "UPDATE planning_sms SET suivi = '1'", 1, 2, 0, 1, 1, 0, "31"},
    };
    for (const Step& s : steps) {
        KorvaneData::Execute(QString::fromUtf8(s.sql));
        const GridRow r = premiere(o);
        EXPECT_EQ(r[Planning::ColFab].icon, s.fab) << s.what;
        EXPECT_EQ(r[Planning::ColPesee].icon, s.pesee) << s.what;
        EXPECT_EQ(r[Planning::ColStock].icon, s.stock) << s.what;
        EXPECT_EQ(r[Planning::ColBL].icon, s.bl) << s.what;
        EXPECT_EQ(r[Planning::ColBL].text, s.blText) << s.what;
        EXPECT_EQ(r[Planning::ColSMS].icon, s.sms) << s.what;
        EXPECT_EQ(r[Planning::ColEnvoiFab], (Planning::GridCell{"Pyxolde", s.envoi})) << s.what;
    }
    insertRow("client_tel", {{"idclient", 10}, {"numerotel", "0612345678"}, {"desctel", "Pierre"}});
    KorvaneData::Execute("DELETE FROM planning_sms");
    EXPECT_EQ(premiere(o)[Planning::ColSMS].icon, 0);
    // Without SMS sender or production program, those columns stay empty.
    const GridRow r = premiere();
    EXPECT_EQ(r[Planning::ColSMS], Planning::GridCell{});
    EXPECT_EQ(r[Planning::ColEnvoiFab], Planning::GridCell{});
}

// Lines without batches: nothing to make, a raw material from stock, or a
// batch still to make (the production program's own may be waiting).
TEST_P(TripGridTest, LinesWithoutBatch) {
    uneCharge(2000);
    const Planning::TripOptions o{"", true};
    GridRow r = premiere(o);
    EXPECT_EQ(r[Planning::ColFab], (Planning::GridCell{"", 0}));
    EXPECT_EQ(r[Planning::ColEnvoiFab], (Planning::GridCell{"Pyxolde", 0}));
    EXPECT_EQ(r[Planning::ColBL].icon, -1);  // nothing weighed: no note to make yet

    insertRow("fab", {{"idfab", 800}, {"nomfab", "VL 18"}, {"quantitefab", 3000}, {"quantitedest", 1000}, {"numof", "5-50"}});
    EXPECT_EQ(premiere(o)[Planning::ColFab].icon, 4);

    insertRow("commande_mp_produit", {{"idproduit", 50}, {"idstockop", QVariant()}, {"nocellule", "C1"}, {"nomtechnicien", ""},
                                      {"siloattente", "S9"}, {"dateheure", ""}});
    // 2 kg either way up to 10 t.
    insertRow("tolerance", {{"idtolerance", 1}, {"quantitesup", 10000}, {"variationinf", 2}, {"variationsup", 2}});
    KorvaneData::Execute("UPDATE commande_produit SET quantitepesee = 2001 WHERE idproduit = 50");
    r = premiere(o);
    EXPECT_EQ(r[Planning::ColFab], Planning::GridCell{});
    EXPECT_EQ(r[Planning::ColEnvoiFab], (Planning::GridCell{"Pyxolde", -1}));
    EXPECT_EQ(r[Planning::ColSiloChargement].text, "S9");
    EXPECT_EQ(r[Planning::ColPesee].icon, 1);
    EXPECT_EQ(r[Planning::ColStock].icon, 0);
    EXPECT_EQ(r[Planning::ColBL].icon, 0);
    EXPECT_EQ(r[Planning::ColFormule].text, "VL 18\n2000 kg\n2001 kg");
    KorvaneData::Execute("UPDATE commande_produit SET quantitepesee = 1500 WHERE idproduit = 50");
    KorvaneData::Execute("UPDATE commande_mp_produit SET idstockop = 9 WHERE idproduit = 50");
    r = premiere(o);
    EXPECT_EQ(r[Planning::ColPesee].icon, 2);
    EXPECT_EQ(r[Planning::ColStock].icon, 1);

    // A formula that cannot be made: nothing to make, whatever else there is.
    insertRow("formule", {{"idformule", 3}, {"nomformule", "VL 18"}, {"fabricable", "0"}});
    insertRow("formule_compo", {{"idformulecompo", 30}, {"idformule", 3}, {"dateheureformule", "202601010000"}});
    insertRow("commande_formule", {{"idproduit", 50}, {"idformulecompo", 30}, {"pourcentformule", 100}, {"quantiteformule", 2000}});
    r = premiere(o);
    EXPECT_EQ(r[Planning::ColSiloChargement], Planning::GridCell{});
    EXPECT_EQ(r[Planning::ColPesee], Planning::GridCell{});
    EXPECT_EQ(r[Planning::ColStock], Planning::GridCell{});
}

// The product text: bags and big bags against LimiteSacBig, the delivery
// silo, loading and delivery orders blank at 0; a client without address.
TEST_P(TripGridTest, ProductAndClientTexts) {
    option("LimiteSacBig", "100");
    camion(1, "Renault", 2, "");
    planning(1, 1);
    commande(5, 11);
    ligne(50, 5, 1200, 1190, "1", {{"quantitesac", 25}, {"silolivraison", "S2"}});
    ligne(51, 5, 1000, QVariant(), "1", {{"quantitesac", 500}});
    charge(1, 1, 50, 1);
    charge(2, 1, 51, 2);
    KorvaneData::Execute("UPDATE commande_planning SET ordrechargement = 1, ordrelivraison = 0 WHERE idcommandeplanning = 1");
    const TripView v = lire(1);
    ASSERT_EQ(v.rows.size(), 2);
    EXPECT_EQ(v.rows[0][Planning::ColFormule].text, "VL 18\n1200 kg (sac 25 kg) dans S2\n1190 kg");
    EXPECT_EQ(v.rows[1][Planning::ColFormule].text, "VL 18\n1000 kg (BB 500 kg)\npas de pesée");
    EXPECT_EQ(v.rows[0][Planning::ColOrdreChargement].text, "1");
    EXPECT_EQ(v.rows[0][Planning::ColOrdreLivraison].text, "");
    EXPECT_EQ(v.rows[0][Planning::ColClient].text, "EARL des Prés\n35000 Rennes\nCommercial : Paul");
}

// "STNO": a client carrying it is written "[STNO] " in green bold; a product
// of such a client carrying it too makes full emptying mandatory.
TEST_P(TripGridTest, StnoMarks) {
    insertRow("cdc", {{"idcdc", 4}, {"titrecdc", "STNO"}, {"vidangecamion", "0"}});
    KorvaneData::IDCDCSTNO = 4;
    uneCharge();
    insertRow("client_cdc", {{"idclient", 10}, {"idcdc", 4}});
    TripView v = lire(1);
    EXPECT_EQ(v.rows[0][Planning::ColClient].text.left(19), "[STNO] GAEC du Lac\n");
    EXPECT_EQ(v.rows[0][Planning::ColClient].color, KorvaneData::PaletteColor(2));
    EXPECT_TRUE(v.rows[0][Planning::ColClient].bold);
    EXPECT_EQ(v.rows[0][Planning::ColFormule].text.left(5), "VL 18");
    EXPECT_FALSE(v.vidangeObligatoire);

    insertRow("formule", {{"idformule", 3}, {"nomformule", "VL 18"}, {"fabricable", "1"}});
    insertRow("formule_compo", {{"idformulecompo", 30}, {"idformule", 3}, {"dateheureformule", "202601010000"}});
    insertRow("formule_cdc", {{"idformule", 3}, {"idcdc", 4}});
    insertRow("commande_formule", {{"idproduit", 50}, {"idformulecompo", 30}, {"pourcentformule", 100}, {"quantiteformule", 1000}});
    v = lire(1);
    EXPECT_EQ(v.rows[0][Planning::ColFormule].text.left(13), "[STNO] VL 18\n");
    EXPECT_TRUE(v.vidangeObligatoire);
    EXPECT_FALSE(v.rows[1][Planning::ColClient].bold);
}

// The grid reads the details of all its loads at once: a trip of twelve
// loads of every kind (batch made and weighed, raw material from stock, batch
// still to make, supplemented line in bags; "STNO" clients with and without
// note, SMS and mobile) sends as many statements as a trip of four, where it
// sent about ten more per load.
TEST_P(TripGridTest, StatementsDoNotGrowWithTheLoads) {
    insertRow("cdc", {{"idcdc", 4}, {"titrecdc", "STNO"}, {"vidangecamion", "0"}});
    KorvaneData::IDCDCSTNO = 4;
    insertRow("client_cdc", {{"idclient", 10}, {"idcdc", 4}});
    insertRow("client_tel", {{"idclient", 11}, {"numerotel", "0612345678"}, {"desctel", "sms"}});
    insertRow("formule", {{"idformule", 3}, {"nomformule", "VL 18"}, {"fabricable", "1"}});
    insertRow("formule_compo", {{"idformulecompo", 30}, {"idformule", 3}, {"dateheureformule", "202601010000"}});
    insertRow("formule_cdc", {{"idformule", 3}, {"idcdc", 4}});
    insertRow("changement", {{"idchangement", 1}, {"lettrechangement", "1"}, {"nomchangement", "Balayage"}, {"niveauchangement", ""}});
    option("SMSExpediteur", "MOULIN");
    option("LimiteSacBig", "100");
    camion(1, "Renault", 12, "");
    commande(5, 10);
    commande(6, 11);
    const Planning::TripOptions o{"MOULIN", true};
    int id = 0;
    const auto trip = [&](int idplanning, int loads) {
        planning(idplanning, 1);
        insertRow("bl", {{"idbl", idplanning}, {"idclient", 10}, {"idplanning", idplanning}, {"facture", "0"}, {"sms", "0"}});
        for (int i = 0; i < loads; ++i) {
            ++id;
            ligne(id, i % 2 ? 6 : 5, 1000, 1000, "0", {{"quantitesac", i % 4 == 3 ? 25 : 0}});
            charge(id, idplanning, id, i + 1, i % 2 ? "1" : "N");
            insertRow("commande_formule", {{"idproduit", id}, {"idformulecompo", 30}, {"pourcentformule", 100}, {"quantiteformule", 1000}});
            if (i % 4 == 0) {
                insertRow("fab", {{"idfab", 700 + id}, {"nomfab", "VL 18"}, {"quantitefab", 1000}, {"quantitedest", 1000},
                                  {"siloattente", "A3"}, {"conforme", "1"}, {"iddepot", 2}, {"numof", ""}});
                insertRow("commande_fab", {{"idproduit", id}, {"idfab", 700 + id}, {"quantite", 1000}});
                insertRow("fab_mp", {{"idfabmp", id}, {"idfab", 700 + id}, {"idmp", 1}, {"quantitefabmp", 990}, {"idstockop", 4}});
            } else if (i % 4 == 1) {
                insertRow("commande_mp_produit", {{"idproduit", id}, {"idstockop", 9}, {"nocellule", "C1"}, {"nomtechnicien", ""},
                                                  {"siloattente", "S9"}, {"dateheure", ""}});
            } else if (i % 4 == 3) {
                insertRow("commande_mp", {{"idcommandemp", id}, {"idproduit", id}, {"idmp", 1}, {"pourcentmp", 0}, {"quantitecommandemp", 5}});
                insertRow("planning_sms", {{"idsms", id}, {"idplanning", idplanning}, {"idproduit", id}, {"suivi", "1"}});
            }
        }
        const qint64 before = KorvaneData::StatementCount;
        const TripView v = lire(idplanning, o);
        EXPECT_EQ(v.outcome, TripView::Outcome::Shown);
        return std::pair{KorvaneData::StatementCount - before, v};
    };
    const auto [few, four] = trip(1, 4);
    const auto [many, twelve] = trip(2, 12);
    EXPECT_EQ(many, few);
    EXPECT_LE(few, 20);
    // What the rows show, kind by kind.
    for (const TripView* v : {&four, &twelve}) {
        const GridRow& fait = v->rows[0];
        EXPECT_EQ(fait[Planning::ColFab], (Planning::GridCell{QString::number(700 + fait[Planning::ColIdProduit].text.toInt()), 1,
                                                              KorvaneData::PaletteColor(4)}));
        EXPECT_EQ(fait[Planning::ColSiloChargement].text, "A3");
        EXPECT_EQ(fait[Planning::ColStock].icon, 1);
        EXPECT_EQ(fait[Planning::ColBL], (Planning::GridCell{QString::number(v->header.idplanning), 1}));
        EXPECT_EQ(fait[Planning::ColSMS].icon, 3);  // client 10 has no mobile
        EXPECT_EQ(fait[Planning::ColFormule].text.left(13), "[STNO] VL 18\n");
        EXPECT_EQ(v->rows[1][Planning::ColSiloChargement].text, "S9");
        EXPECT_EQ(v->rows[1][Planning::ColCase].text, "Case 2\n0 t\nBalayage");
        EXPECT_EQ(v->rows[1][Planning::ColSMS].icon, 0);
        EXPECT_EQ(v->rows[1][Planning::ColBL].icon, 0);
        EXPECT_EQ(v->rows[2][Planning::ColFab].icon, 0);
        EXPECT_EQ(v->rows[3][Planning::ColFormule].text, "VL 18 + supplémentation\n1000 kg (sac 25 kg)\n1000 kg");
        EXPECT_EQ(v->rows[3][Planning::ColSMS].icon, 1);
        EXPECT_TRUE(v->vidangeObligatoire);
    }
}

// A load in a compartment the truck does not have, whether or not one is
// skipped before it: repaired into the last compartment, one per reading.
TEST_P(TripGridTest, LoadBeyondTheTruckIsRepaired) {
    struct Case {
        int nbcases;
        QList<int> loads;
        int repaired;
    };
    const Case cases[] = {{4, {1, 6}, 2}, {3, {1, 2, 3, 4}, 4}, {3, {5, 5}, 1}};
    commande(5, 10);
    int id = 0, trip = 0;
    for (const Case& c : cases) {
        camion(++trip, "C", c.nbcases, "");
        planning(trip, trip);
        const int first = id + 1;
        for (int nocase : c.loads) {
            ++id;
            ligne(id, 5, 100);
            charge(id, trip, id, nocase);
        }
        const TripView v = lire(trip);
        ASSERT_EQ(v.outcome, TripView::Outcome::NeedsRepair);
        EXPECT_EQ(v.reparerCharge, first + c.repaired - 1);
        EXPECT_EQ(Planning::MessageReparation(v.reparerProduit),
                  QString("Le produit commandé n°%1 est dans un numéro de case supérieur au nombre de cases du camion. Son numéro de "
                          "case a été remplacé par la dernière case du camion. Veuillez recharger le planning.")
                      .arg(first + c.repaired - 1));
        Planning::ReparerCase(v.reparerCharge, v.header.nbcases);
        EXPECT_EQ(count("SELECT nocase FROM commande_planning WHERE idcommandeplanning = ?", {v.reparerCharge}), c.nbcases);
    }
    // The third trip had two loads beyond: the second is repaired at the next reading.
    ASSERT_EQ(lire(3).outcome, TripView::Outcome::NeedsRepair);
}

// A trip that does not exist or whose truck has no compartment is not shown;
// a truck of twelve compartments is.
TEST_P(TripGridTest, TruckCompartmentBounds) {
    camion(1, "Sans cases", 0, "");
    camion(2, "Grand", 12, "");
    planning(1, 1);
    planning(2, 2, "Marc", "2");
    planning(3, 99);
    EXPECT_EQ(lire(1).outcome, TripView::Outcome::NotFound);
    EXPECT_EQ(lire(3).outcome, TripView::Outcome::NotFound);
    EXPECT_EQ(lire(404).outcome, TripView::Outcome::NotFound);
    const TripView v = lire(2);  // archived trips draw as open ones
    ASSERT_EQ(v.outcome, TripView::Outcome::Shown);
    EXPECT_EQ(v.rows.size(), 12);
    EXPECT_EQ(v.rows[11][Planning::ColCase].text, "Case 12\n0 t");
}

// Capacities typed in words on a site older than the truck window's check:
// the trip still opens, an unreadable entry counting 0 t, and the warning
// names the truck and the form to give its capacities. Entries missing or
// empty are no fault.
TEST_P(TripGridTest, UnreadableCapacitiesOpenAndNameTheTruck) {
    const struct {
        const char* capacites;
        QStringList cases;
        bool averti;
    } cases[] = {
        {"12 tonnes", {"1|Case 1\n0 t", "2|Case 2\n0 t"}, true},
        {"12000,douze", {"1|Case 1\n12 t", "2|Case 2\n0 t"}, true},
        {"12000, 8000", {"1|Case 1\n12 t", "2|Case 2\n8 t"}, false},
        {"12000", {"1|Case 1\n12 t", "2|Case 2\n0 t"}, false},
        {"12000,,9,5", {"1|Case 1\n12 t", "2|Case 2\n0 t"}, false},
    };
    int id = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.capacites);
        ++id;
        camion(id, QString("Camion %1").arg(id), 2, c.capacites);
        planning(id, id);
        const TripView v = lire(id);
        ASSERT_EQ(v.outcome, TripView::Outcome::Shown);
        EXPECT_EQ(labels(v), c.cases);
        if (c.averti)
            EXPECT_EQ(v.capacitesIllisibles,
                      QString::fromUtf8("Capacités du camion « Camion %1 » illisibles (« %2 ») : corrigez-les dans la liste des "
                                        "camions, en kg par case (ex. 12000,12000).")
                          .arg(id)
                          .arg(c.capacites));
        else
            EXPECT_TRUE(v.capacitesIllisibles.isEmpty()) << v.capacitesIllisibles.toStdString();
    }
}

// The swap is one statement: loads of a and b trade places, a load left in
// compartment 0 stays there, equal compartments or 0 change nothing.
TEST_P(TripGridTest, InverseCaseSwapsWholeCompartments) {
    camion(1, "Renault", 4, "");
    planning(1, 1);
    planning(2, 1);
    commande(5, 10);
    for (int id = 1; id <= 6; ++id) ligne(id, 5, 100);
    charge(1, 1, 1, 2);
    charge(2, 1, 2, 2);
    charge(3, 1, 3, 2);
    charge(4, 1, 4, 4);
    charge(5, 1, 5, 0);
    charge(6, 2, 6, 2);
    const QStringList avant = cases(1);
    Planning::InverseCase(1, 3, 3);
    Planning::InverseCase(1, 2, 0);
    Planning::InverseCase(1, 0, 2);
    EXPECT_EQ(cases(1), avant);
    Planning::InverseCase(1, 2, 4);
    EXPECT_EQ(cases(1), QStringList({"1:4", "2:4", "3:4", "4:2", "5:0"}));
    Planning::InverseCase(1, 4, 3);
    EXPECT_EQ(cases(1), QStringList({"1:3", "2:3", "3:3", "4:2", "5:0"}));
    EXPECT_EQ(cases(2), QStringList({"6:2"}));
}

// The model the table view draws: roles, headers, hidden columns' keys.
TEST_P(TripGridTest, GridModelRoles) {
    uneCharge();
    Planning::PlanningGridModel m;
    m.setRows(lire(1).rows);
    ASSERT_EQ(m.rowCount(), 2);
    ASSERT_EQ(m.columnCount(), 16);
    EXPECT_EQ(m.headerData(6, Qt::Horizontal, Qt::DisplayRole).toString(), "Produit");
    EXPECT_EQ(Planning::PlanningGridModel::Keys()[0], "idcommandeplanning");
    EXPECT_EQ(m.data(m.index(0, 3), Qt::DisplayRole).toString(), "50");
    EXPECT_EQ(m.data(m.index(0, 3), Qt::ForegroundRole).value<QColor>(), QColor(0, 0, 255));
    EXPECT_TRUE(m.data(m.index(0, 3), Planning::PlanningGridModel::SingleLineRole).toBool());
    EXPECT_FALSE(m.data(m.index(0, 5), Planning::PlanningGridModel::SingleLineRole).toBool());
    EXPECT_EQ(m.data(m.index(0, 10), Planning::PlanningGridModel::IconRole).toInt(), 0);
    EXPECT_EQ(m.cell(1, Planning::ColCase).text, "Case 2\n8 t");
    EXPECT_EQ(m.cell(5, 1), Planning::GridCell{});
}

// The grid says what a double click does: the line's Fab cell makes its
// batch (or opens it once made), its Pesée cell takes the weighing, an empty
// compartment takes a load; the headers say it too.
TEST_P(TripGridTest, CellsNameTheirDoubleClick) {
    uneCharge(1000);
    const TripView v = lire(1);
    ASSERT_EQ(v.outcome, TripView::Outcome::Shown);
    Planning::PlanningGridModel model;
    model.setRows(v.rows);
    ASSERT_EQ(model.rowCount(), 2);
    const auto tip = [&](int row, int col) { return model.data(model.index(row, col - 1), Qt::ToolTipRole).toString(); };
    const auto header = [&](int col) { return model.headerData(col - 1, Qt::Horizontal, Qt::ToolTipRole).toString(); };
    EXPECT_EQ(tip(0, Planning::ColFab), "Double-clic : créer la fabrication de la ligne (ou ouvrir la sienne)");
    EXPECT_EQ(tip(0, Planning::ColPesee), "Double-clic : saisir la pesée de la ligne");
    EXPECT_EQ(tip(1, Planning::ColFab), "Double-clic : ajouter un chargement");
    EXPECT_EQ(header(Planning::ColFab), tip(0, Planning::ColFab));
    EXPECT_EQ(header(Planning::ColPesee), tip(0, Planning::ColPesee));
    EXPECT_TRUE(header(Planning::ColIdCommandePlanning).isEmpty());
    // A line whose batch is made opens it.
    QList<GridRow> rows = v.rows;
    rows[0][Planning::ColFab].icon = 1;
    model.setRows(rows);
    EXPECT_EQ(tip(0, Planning::ColFab), "Double-clic : ouvrir la fabrication de la ligne");
}

QV_DB_TEST_SUITE(TripGridTest);

}  // namespace
