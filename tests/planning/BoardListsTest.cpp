// The board's lists read from a small mill on every engine: which records
// each list keeps or leaves out, the texts and icons of their cells, the
// depot filter, and the caps of the batch lists.
#include "BoardFixture.h"
#include "planning/BoardLists.h"


namespace {

using Planning::BoardIcon::Done;
using Planning::BoardIcon::Nothing;
using Planning::BoardIcon::Partial;
using Planning::BoardIcon::Warning;

class BoardListsTest : public qvtest::BoardTest {};

// Trips: open ones only, of the filtered depot, with the STNO marks: a trip
// carrying a line of an STNO client shows "STNO", and picture 8 in
// "Vidange camion" until its emptying is done.
TEST_P(BoardListsTest, OpenTripsWithTheirChecksAndSTNOMarks) {
    camion(1, "Renault", 4, "");
    planning(1, 1, "Marc", "0", "202612140000");
    planning(2, 1, "Luc", "0", "202612150730");
    planning(3, 1, "Paul", "2");
    planning(4, 99, "Jean", "0", "202612160000");
    KorvaneData::Execute("UPDATE planning SET iddepot = 2, statuttrace = '1', statutvidange = '1' WHERE idplanning = 4");
    commande(5, 10);
    ligne(50, 5, 4000, QVariant(), "1");
    charge(1, 1, 50, 1);
    charge(2, 4, 50, 2);
    EXPECT_EQ(rows(Planning::ListerPlannings(0), true),
              QStringList({"1#9|aujourd'hui|Renault|Marc|202612140000|#8|#8||", "2#9|demain 7h|Renault|Luc|202612150730|#8|#8||",
                           "4#9|après-demain||Jean|202612160000|#10|#8|#10|"}));
    stno(10);
    const QStringList avec = rows(Planning::ListerPlannings(0), true);
    EXPECT_EQ(avec[0], "1#9|aujourd'hui|Renault|Marc|202612140000|#8|#8|#8|STNO");
    EXPECT_EQ(avec[2], "4#9|après-demain||Jean|202612160000|#10|#8|#10|STNO");
    EXPECT_EQ(rows(Planning::ListerPlannings(2)), QStringList({"4|après-demain||Jean|202612160000||||STNO"}));
}

// Lines to make: lines at '0' or '1' of the depot, served-from-stock lines
// left out, and the "Fab" cell by what batches already cover.
TEST_P(BoardListsTest, LinesToMakeShowWhatBatchesCover) {
    commande(5, 10, "202612170000");
    KorvaneData::Execute("UPDATE commande SET datelimite = '202612181000' WHERE idcommande = 5");
    ligne(50, 5, 10000);
    ligne(51, 5, 10000, QVariant(), "1");
    ligne(52, 5, 10000);
    ligne(53, 5, 10000);
    ligne(54, 5, 3000, QVariant(), "2");
    ligne(55, 5, 3000, QVariant(), "0", {{"iddepot", 2}});
    fab(1, 10000, 10000);
    alloue(1, 50, 10000);
    alloue(1, 51, 4000);
    insertRow("commande_mp_produit", {{"idproduit", 53}, {"nocellule", ""}, {"nomtechnicien", ""}, {"siloattente", ""}, {"dateheure", ""}});
    insertRow("mp", {{"idmp", 7}, {"nommp", "Sel"}});
    insertRow("commande_mp", {{"idcommandemp", 1}, {"idproduit", 52}, {"idmp", 7}, {"pourcentmp", 0}, {"quantitecommandemp", 25}});
    const QStringList r = rows(Planning::ListerFab(1), true);
    ASSERT_EQ(r.size(), 3) << r.join('\n').toStdString();
    EXPECT_EQ(r[0], "50#9|GAEC du Lac, Rennes [000010]|VL 18|10 000 kg|#10|jeudi 17 déc. J+1 10h");
    EXPECT_EQ(r[1], "51#9|GAEC du Lac, Rennes [000010]|VL 18|10 000 kg|4 000 kg#4|jeudi 17 déc. J+1 10h");
    EXPECT_EQ(r[2], "52#9|GAEC du Lac, Rennes [000010]|VL 18 + Sel [25 kg]|10 000 kg|#8|jeudi 17 déc. J+1 10h");
    EXPECT_EQ(rows(Planning::ListerFab(0)).size(), 4);
}

// Transfer lines: by destination depot; the bag texts against the limit; a
// delivered line stays while batches are allocated to it; a line loaded twice
// names its note twice.
TEST_P(BoardListsTest, TransferLinesWithBagsBatchesAndNotes) {
    KorvaneData::Execute("UPDATE parametre SET valeurparam = '50' WHERE nomparam = 'LimiteSacBig'");
    commande(5, 10);
    struct {
        int id, sac;
        const char* statut;
    } lignes[] = {{60, 500, "0"}, {61, 50, "1"}, {62, 25, "3"}, {63, 0, "3"}};
    for (const auto& l : lignes)
        ligne(l.id, 5, 1000, QVariant(), l.statut, {{"quantitesac", l.sac}, {"silolivraison", l.id == 60 ? "S1" : ""}});
    KorvaneData::Execute("UPDATE commande_produit SET iddepotdest = 2");
    fab(1, 5000, 2000);
    alloue(1, 62, 1000);
    planning(1, 1);
    charge(1, 1, 62, 1);
    charge(2, 1, 62, 2);
    bl(30, 10, 1);
    const QList<Planning::BoardRow> all = Planning::ListerProduitFabStock(0, 50);
    const QStringList r = rows(all, true);
    ASSERT_EQ(r.size(), 3) << r.join('\n').toStdString();
    EXPECT_EQ(r[0], "60#9|GAEC du Lac|VL 18 (S1)|1 000 kg (BB 500 kg)|après-demain|#8|#8|202612160000");
    EXPECT_EQ(r[1], "61#9|GAEC du Lac|VL 18|1 000 kg (sacs 50 kg)|après-demain|#8|#4|202612160000");
    EXPECT_EQ(r[2], "62#9|GAEC du Lac|VL 18|1 000 kg (sacs 25 kg)|après-demain|1#10|30, 30#10|202612160000");
    // Drawn in the destination depot's colour over the producing depot's.
    EXPECT_EQ(all[0].cells[1].colour, KorvaneData::GetDepotColor(2));
    EXPECT_EQ(all[0].iddepot, 1);
    EXPECT_EQ(Planning::ListerProduitFabStock(1, 50).size(), 0);
    EXPECT_EQ(Planning::ListerProduitFabStock(2, 50).size(), 3);
}

// Batches in stock: the "Commandes" total with the warning when it is the
// whole batch, the clients once per line, the depot filter and the cap of 100.
TEST_P(BoardListsTest, BatchesInStockNewestFirstCappedAt100) {
    commande(5, 10);
    commande(6, 11);
    ligne(50, 5, 1000);
    ligne(51, 5, 1000);
    ligne(60, 6, 1000);
    fab(1, 3000, 1000, 1, "202612140800");
    alloue(1, 50, 1000);
    alloue(1, 51, 1000);
    alloue(1, 60, 1000);
    fab(2, 2000, 0, 2, "202612130800");
    fab(3, 2000, 2000);
    const QStringList r = rows(Planning::ListerFabStock(0), true);
    ASSERT_EQ(r.size(), 2);
    EXPECT_EQ(r[0], "1#9|GAEC du Lac, GAEC du Lac, EARL des Prés|VL 18|3 000 kg|2 000 kg|3 000 kg#7||auj. 8h|Usine||");
    EXPECT_EQ(r[1], "2#9||VL 18|2 000 kg|2 000 kg|0 kg||hier 8h|Silo Nord||");
    EXPECT_EQ(rows(Planning::ListerFabStock(2)), QStringList({"2||VL 18|2 000 kg|2 000 kg|0 kg||hier 8h|Silo Nord||"}));
    for (int i = 0; i < 100; ++i)
        fab(100 + i, 500, 0, 1, QDateTime(QDate(2026, 11, 1), QTime(10, 0)).addSecs(60 * i).toString("yyyyMMddHHmm"));
    // 102 batches with stock: the two oldest (100 and 101) are left out.
    const QList<Planning::BoardRow> cap = Planning::ListerFabStock(0);
    EXPECT_EQ(cap.size(), 100);
    EXPECT_EQ(cap.last().text, "102");
}

// Batches outside tolerance: only conforme '2', the latest twenty, every depot.
TEST_P(BoardListsTest, LatestTwentyBatchesOutsideTolerance) {
    for (int i = 0; i < 21; ++i) fab(10 + i, 1000, 1000, i % 2 ? 1 : 2, QString("2026120%1").arg(10000 + i), "2");
    fab(40, 1000, 1000, 1, "202612140000", "1");
    const QList<Planning::BoardRow> r = Planning::ListerTolerance();
    ASSERT_EQ(r.size(), 20);
    EXPECT_EQ(r.first().text, "30");
    EXPECT_EQ(r.last().text, "11");
    EXPECT_EQ(rows({r.first()}, true).first().section('|', 0, 4), "30#9||VL 18|1 000 kg|#7");
}

// Notes to invoice: one row per line of the note's client on its trip, the
// first carrying the note; the price and exchange icons; the depot filter
// keeps a note only with lines of that depot.
TEST_P(BoardListsTest, NotesToInvoiceOneRowPerLine) {
    commande(5, 10);
    commande(6, 11);
    ligne(50, 5, 1000);
    ligne(51, 5, 2000, QVariant(), "0", {{"iddepot", 2}});
    ligne(52, 5, 3000);
    ligne(60, 6, 1000);
    KorvaneData::Execute("UPDATE commande_produit SET prixproduit = 210.5 WHERE idproduit IN (51, 60)");
    planning(1, 1);
    planning(2, 1);
    for (int p : {50, 51, 52, 60}) charge(p, 1, p, 1);
    bl(30, 10, 1);
    bl(31, 11, 2);  // its client's lines are on another trip
    bl(32, 11, 1, "1");
    insertRow("echange_op", {{"idopechange", 1}, {"idechange", 1}, {"idproduit", 51}, {"quantiteop", 500}, {"dateheureop", ""}});
    insertRow("echange_op", {{"idopechange", 2}, {"idechange", 1}, {"idproduit", 52}, {"quantiteop", 0}, {"dateheureop", ""}});
    const QList<Planning::BoardRow> r = Planning::ListerFactures(0);
    EXPECT_EQ(rows(r, true), QStringList({"30#4|aujourd'hui 8h|GAEC du Lac, Rennes [000010]|VL 18|1 000 kg| #8",
                                          " #10| | |VL 18|2 000 kg| #10", " #4| | |VL 18|3 000 kg| #4"}));
    EXPECT_EQ(r[1].tag, "30,51");
    EXPECT_EQ(r[2].iddepot, 1);
    EXPECT_EQ(rows(Planning::ListerFactures(2)), QStringList({"30|aujourd'hui 8h|GAEC du Lac, Rennes [000010]|VL 18|2 000 kg| "}));
}

// Orders to plan: an order row then its lines on no trip and in no
// pre-planning; an order wholly pre-planned is left out; with a depot, every
// line of an order that has one of that depot.
TEST_P(BoardListsTest, OrdersToPlanLeavePrePlannedLinesOut) {
    EXPECT_TRUE(Planning::ListerProduits(0, 500).isEmpty());  // nothing at '0' anywhere
    commande(5, 10, "202612150000", "Matin");
    commande(6, 11, "202612170000");
    KorvaneData::Execute("UPDATE client SET commentaire = 'Chemin étroit' WHERE idclient = 10");
    ligne(50, 5, 7500, QVariant(), "0", {{"quantitesac", 25}, {"silolivraison", "S2"}});
    ligne(51, 5, 600, QVariant(), "0", {{"quantitesac", 600}, {"iddepot", 2}});
    ligne(52, 5, 1000, QVariant(), "1");
    ligne(60, 6, 1000);
    preplanning(1, "Lundi");
    preplanifie(1, 1, 60);
    KorvaneData::IDCDCSTNO = 0;
    QList<Planning::BoardRow> r = Planning::ListerProduits(0, 500);
    EXPECT_EQ(rows(r, true), QStringList({"#9|GAEC du Lac| |35000|Rennes|demain|", "50|VL 18 (S2)|7 500 kg||Sacs 25 kg||",
                                          "51|VL 18|600 kg||BB 600 kg||"}));
    EXPECT_EQ(r[0].tag, "5");
    EXPECT_TRUE(r[0].bold);
    EXPECT_EQ(Planning::CommentaireCommande(r[1].idclient, r[1].commentaireClient, r[1].commentaireCommande), "Chemin étroit\r\n\r\nMatin");
    EXPECT_EQ(rows(Planning::ListerProduits(2, 500)).size(), 3);
    KorvaneData::Execute("DELETE FROM preplanning_produit");
    stno(11);
    r = Planning::ListerProduits(0, 500);
    ASSERT_EQ(r.size(), 5);
    EXPECT_EQ(r[3].cells[0].text, "[STNO] EARL des Prés");
    EXPECT_EQ(r[3].cells[0].colour, 128 * 256);
}

// An order whose client row is gone stops the list with its number.
TEST_P(BoardListsTest, AMissingClientStopsOnTheOrder) {
    withoutKeptReferences();  // the site's order was saved before clients were kept
    commande(5, 77);
    ligne(50, 5, 1000);
    try {
        Planning::ListerProduits(0, 500);
        FAIL() << "no failure";
    } catch (const Planning::CommandeSupprimee& e) {
        EXPECT_EQ(e.idcommande(), 5);
    }
    EXPECT_EQ(Planning::MessageCommandeSupprimee(5),
              "Une commande (n° 5) a été supprimée alors qu'elle contenait des produits.\nVous pouvez résoudre le problème en exécutant "
              "la commande Outils > Résoudre pb commandes.");
}

// Panels: by date, of the depot; a client row then its lines, in tonnes with
// the decimal comma; a pre-planned line whose order line is gone is reported.
TEST_P(BoardListsTest, PrePlanningPanelsGroupLinesByClient) {
    commande(5, 10);
    commande(6, 11);
    ligne(50, 5, 7500);
    ligne(51, 5, 3000);
    ligne(60, 6, 12500);
    preplanning(1, "Mardi", 1, "2026121600");
    preplanning(2, "Lundi", 1, "202612150000");
    preplanning(3, "Nord", 2);
    preplanifie(1, 1, 60);
    preplanifie(2, 1, 50);
    preplanifie(3, 1, 999);
    preplanifie(4, 1, 51);
    const Planning::PrePlanningsLus lus = Planning::ListerPrePlannings(1);
    ASSERT_EQ(lus.panneaux.size(), 2);
    EXPECT_EQ(lus.panneaux[0].nom, "Lundi");
    EXPECT_TRUE(lus.panneaux[0].lignes.isEmpty());
    EXPECT_EQ(rows(lus.panneaux[1].lignes, true),
              QStringList({"GAEC du Lac, Rennes#18", "7,5t VL 18", "3t VL 18", "EARL des Prés, Rennes#18", "12,5t VL 18"}));
    EXPECT_EQ(lus.panneaux[1].lignes[1].tag, "50");
    EXPECT_EQ(lus.produitsSupprimes, QList<qint32>({999}));
    EXPECT_EQ(Planning::ListerPrePlannings(0).panneaux.size(), 3);
}

QV_DB_TEST_SUITE(BoardListsTest);

}  // namespace
