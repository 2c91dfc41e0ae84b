// Two workstations on one save, interleaved by the test: this process opens
// the save and, holding whatever it holds right before its commit, lets a
// second process (another workstation, its own connection) run the same
// save; then commits. The shared database must read as if the two saves had
// run one after the other.
#include "OtherWorkstation.h"
#include "WorkstationWork.h"

#include "app/Wiring.h"

#include "clients/AccountLedger.h"
#include "clients/Cereals.h"
#include "clients/ClientFile.h"
#include "clients/ClientTransfer.h"
#include "data/AppData.h"
#include "manufacturing/Deletions.h"
#include "orders/AllocationRows.h"
#include "orders/OrderHeader.h"
#include "orders/OrderLineEditing.h"
#include "orders/OrderLineSave.h"
#include "orders/OrderLines.h"
#include "orders/OrderInvoicing.h"
#include "stock/MPBilan.h"
#include "stock/MPEntree.h"
#include "stock/StockMaintenance.h"
#include "exchanges/InvoicingExports.h"
#include "manufacturing/BatchCreation.h"
#include "manufacturing/BatchDestinations.h"
#include "manufacturing/BatchRecord.h"
#include "planning/PrePlannings.h"
#include "planning/TripGrid.h"
#include "data/SqlRunner.h"
#include "data/Transaction.h"
#include "planning/BoardActions.h"
#include "planning/TripActions.h"
#include "planning/FrmPlanning.h"
#include "planning/FrmPlanningDetails.h"
#include "planning/LoadDetails.h"
#include "rawmaterials/MPCard.h"
#include "rawmaterials/MPVersions.h"
#include "rawmaterials/RefTables.h"
#include "stock/StockConsumption.h"
#include <QCheckBox>
#include "stock/StockLedger.h"
#include "terminal/WeighingJournal.h"
#include "base/ErrorHandler.h"
#include "base/Platform.h"
#include "base/TextUtils.h"

#include "data/LockCheck.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>

#include <functional>

namespace {

using KorvaneData::Execute;
using KorvaneData::GetCount;

class WorkstationRaceTest : public qvtest::OtherWorkstationTest {
protected:
    // As interleaved, but the other workstation starts right before the save's
    // nth written statement, while the save holds only the locks it took so
    // far; the save then goes on. The save runs as a window runs it: what it
    // showed is `shown`.
    QString interleavedAt(int nth, const QString& kind, const std::function<void()>& save, QString& shown, int ws = 1) {
        const qint32 self = session();
        QProcess other;
        int executes = 0;
        std::function<void()> hook = [&] {
            if (++executes < nth) {
                KorvaneData::BeforeNextExecute(hook);
                return;
            }
            startUntilEndedOrBlockedBy(other, kind, ws, 0, self);
        };
        KorvaneData::BeforeNextExecute(hook);
        const int met = KorvaneData::ConflictsMet;
        shown = shownBy(save);
        KorvaneData::BeforeNextExecute({});
        EXPECT_GE(executes, nth) << "the save wrote fewer statements than that";
        EXPECT_EQ(KorvaneData::ConflictsMet - met, 0) << "deadlocks or lock waits met by the save";
        EXPECT_TRUE(ended(other)) << "the other workstation never ended";
        EXPECT_EQ(QString::fromUtf8(other.readAllStandardError()).count("CONFLICTS"), 0) << "deadlocks or lock waits met by the other";
        return QString::fromUtf8(other.readAllStandardOutput()).trimmed();
    }

    // A receipt of 1000 kg of BalanceMp into C1, in its current series, as the receipt window saves it.
    static qint32 receipt() {
        Stock::EntreeMP e;
        e.nommp = "Soak bilan";
        e.iddepot = 20;
        e.nocellule = "C1";
        e.quantite = "1000";
        e.marchandiseTag = "0";
        e.dateheure = KorvaneFunctions::ToTheMinute(KorvaneFunctions::SysClock().now());
        e.peremption = e.dateheure.date().addYears(1);
        return Stock::AjouterEntree(e, qvws::BalanceMp, 1000, Stock::StocksSerieID(qvws::BalanceMp), {});
    }

    // The cached stock of BalanceMp is its ledger's.
    void expectBalanceMpFollowsItsLedger() {
        const Stock::LedgerTotals ledger = Stock::ComputeLedgerTotals(qvws::BalanceMp);
        EXPECT_EQ(count("SELECT quantitemp FROM mp WHERE idmp = ?", {qvws::BalanceMp}), ledger.total);
        EXPECT_EQ(count("SELECT quantitemp FROM stock_depot WHERE idmp = ? AND iddepot = 20", {qvws::BalanceMp}), ledger.depots.value(20));
    }


    static int count(const QString& sql, const QVariantList& params = {}) { return GetCount(sql, params); }

    // The box a save ended with, run as a window runs it (its failure reported
    // there); "" when it showed none.
    QString shownBy(const std::function<void()>& save) {
        const qsizetype shown = ui->boxes.size();
        KorvaneFunctions::Trap("Test.Save", KorvaneFunctions::Report, {}, save);
        return ui->boxes.size() > shown ? ui->boxes.last().text : QString();
    }

    // The stock of a raw material read as its ledger defines it.
    void expectStockMatchesLedger(qint32 idmp) {
        const qint32 serie = Stock::StocksSerieID(idmp);
        EXPECT_EQ(count("SELECT COUNT(*) FROM stock_serie WHERE idmp = ?", {idmp}), 1) << "one series";
        EXPECT_EQ(count("SELECT COUNT(*) FROM stock_op o JOIN stock_serie s ON s.idstockserie = o.idstockserie "
                        "WHERE s.idmp = ? AND o.idstockserie <> ?",
                        {idmp, serie}),
                  0)
            << "operations outside the current series";
        const qint32 ledger = count("SELECT SUM(quantiteop) FROM stock_op WHERE idstockserie = ?", {serie});
        EXPECT_EQ(count("SELECT quantitemp FROM mp WHERE idmp = ?", {idmp}), ledger);
        EXPECT_EQ(count("SELECT quantitecumul FROM stock_cumul WHERE idstockserie = ?", {serie}), ledger);
        for (const char* cell : {"C1", "C2"})
            EXPECT_EQ(count("SELECT COALESCE(SUM(quantitecumul), 0) FROM stock_cumul_cellule WHERE idstockserie = ? AND nocellule = ?",
                            {serie, cell}),
                      count("SELECT COALESCE(SUM(quantiteop), 0) FROM stock_op WHERE idstockserie = ? AND nocellule = ?", {serie, cell}))
                << cell;
        EXPECT_EQ(count("SELECT quantitemp FROM stock_depot WHERE idmp = ? AND iddepot = 20", {idmp}), ledger);
    }
};

// The note was checked for without a lock: both workstations made it.
TEST_P(WorkstationRaceTest, DeliveryNoteIsMadeOnceForClientAndTrip) {
    {
        const KorvaneData::lockcheck::Pause setUp;  // client 2's line on trip 1, weighed, as the editor shows it
        Execute("UPDATE commande_produit SET quantitepesee = 500, statutproduit = '1' WHERE idproduit = ?", {qvws::TripLine(0, 1)});
        Execute("INSERT INTO commande_planning (idproduit, idplanning, nocase, nettcase, ordrechargement, ordrelivraison) "
                "VALUES (?, 1, 1, 'N', 0, 0)",
                {qvws::TripLine(0, 1)});
    }
    Planning::BLCree made;
    const QString other = interleaved("bl", [&] { made = Planning::CreerBL(2, 1, KorvaneFunctions::SysClock().now(), Planning::LireLignesClient(2, 1).decided); });
    EXPECT_EQ(made.outcome, Planning::BLCree::Outcome::Created);
    EXPECT_EQ(other.toStdString(), "REFUSED Ce client a déjà un bon de livraison sur ce planning.")
        << "the other workstation's editor finds the note made";
    EXPECT_EQ(count("SELECT COUNT(*) FROM bl WHERE idclient = 2 AND idplanning = 1"), 1);
}

// The remaining quantity was computed from what the transaction saw of the
// operations: the other workstation's draw was lost.
TEST_P(WorkstationRaceTest, AccountRemainingCountsBothDraws) {
    const QString other = interleaved("compte_client", [&] {
        EXPECT_TRUE(Clients::AjouterOperation("contrat", 1, "6000", KorvaneFunctions::SysClock().now()));
    });
    EXPECT_EQ(other, "OK contrat");
    EXPECT_EQ(count("SELECT quantiterestante FROM contrat_client WHERE idcontrat = 1"), qvws::AccountKg - 6000 + 1001) << "the other workstation credited 1001 kg";
}

// MariaDB: the other workstation's snapshot, taken before our change was
// committed, was what it added its own operation to.
TEST_P(WorkstationRaceTest, StockOfOneSeriesFollowsItsLedger) {
    Stock::StocksChange(qvws::SharedMp, "C1", 0, 1000, "E", KorvaneFunctions::SysClock().now());
    const QString other = interleaved("stock_meme_serie", [&] {
        Stock::StocksChange(qvws::SharedMp, "C2", 0, 500, "E", KorvaneFunctions::SysClock().now());
    });
    EXPECT_TRUE(other.startsWith("OK")) << other.toStdString();
    expectStockMatchesLedger(qvws::SharedMp);
    EXPECT_EQ(count("SELECT quantitemp FROM mp WHERE idmp = ?", {qvws::SharedMp}), 1000 + 500 - 11);
}

// Both workstations opened a series for the first operation; the last one
// written won and the other's operation dropped out of stock.
TEST_P(WorkstationRaceTest, FirstOperationOpensOneSeries) {
    const QString other = interleaved("stock_premiere_op", [&] {
        Stock::StocksChange(qvws::FirstVirginMp, "C1", 0, 100, "E", KorvaneFunctions::SysClock().now());
    });
    EXPECT_TRUE(other.startsWith("OK")) << other.toStdString();
    expectStockMatchesLedger(qvws::FirstVirginMp);
    EXPECT_EQ(count("SELECT quantitemp FROM mp WHERE idmp = ?", {qvws::FirstVirginMp}), 100 + 101);
}

// A line loaded on two trips, its two loads taken off by two workstations at
// once: each computed the line's status with the other's load still there,
// and the line, on no trip any more, stayed loaded.
TEST_P(WorkstationRaceTest, LineTakenOffTwoTripsAtOnceIsOnNone) {
    const qint32 ligne = qvws::MoveLine(0);
    Execute("INSERT INTO commande_planning (idproduit, idplanning, nocase, nettcase, ordrechargement, ordrelivraison) "
            "VALUES (?, ?, 1, 'N', 0, 0)",
            {ligne, qvws::FirstMoveTrip + 1});
    const qint32 charge =
        count("SELECT MAX(idcommandeplanning) FROM commande_planning WHERE idplanning = ? AND idproduit = ?", {qvws::FirstMoveTrip, ligne});
    ASSERT_GT(charge, 0);
    QString refus;
    const QString other = interleaved("retrait_charge", [&] { refus = Planning::SupprimerCharge(charge, ligne); });
    EXPECT_EQ(refus, "");
    EXPECT_TRUE(other.startsWith("OK")) << other.toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM commande_planning WHERE idproduit = ?", {ligne}), 0);
    EXPECT_EQ(KorvaneData::GetStringValue("SELECT statutproduit FROM commande_produit WHERE idproduit = ?", QString(), {ligne}).toStdString(), "0")
        << "a line on no trip is waiting to be loaded";
}

// The second workstation storing the same journal hit the first one's key
// and stopped with an SQL error.
TEST_P(WorkstationRaceTest, JournalStoredFromTwoWorkstations) {
    const QString other = interleaved("journal_stockage", [&] { Terminal::TraitementPesees(qvws::JournalOf(1)); });
    EXPECT_EQ(other, "OK") << "the other workstation finds the records stored and goes on";
    EXPECT_TRUE(ui->boxes.isEmpty());
    EXPECT_EQ(count("SELECT COUNT(*) FROM pesee_melangeuse WHERE nolot = 1"), 3);
}

// Both workstations read the batch lines as not yet debited and debited them.
TEST_P(WorkstationRaceTest, BatchLinesAreDebitedOnce) {
    Execute("UPDATE fab_mp SET quantitepesee = 101 WHERE idfab = 1");
    const QString other = interleaved("debit_fab", [&] { Stock::StocksFabrication(1); });
    EXPECT_EQ(other, "OK");
    EXPECT_EQ(count("SELECT COUNT(*) FROM stock_op WHERE lettrechangement = 'S'"), 3);
    EXPECT_EQ(count("SELECT COUNT(*) FROM fab_mp f JOIN stock_op o ON o.idstockop = f.idstockop WHERE f.idfab = 1"), 3);
    for (int mp : qvws::BatchMps) expectStockMatchesLedger(mp);
}

// A workstation that keeps the row locked past the server's wait: the save is
// tried again a few times, then refused with a message that says why, and
// writes nothing.
TEST_P(WorkstationRaceTest, LockHeldTooLongIsReportedNotSilent) {
    Stock::StocksChange(qvws::SharedMp, "C1", 0, 1000, "E", KorvaneFunctions::SysClock().now());
    Execute(kind() == qvtest::DbKind::MariaDB ? "SET SESSION innodb_lock_wait_timeout = 1" : "SET lock_timeout = '1s'");
    QSqlDatabase holder = secondConnection();
    ASSERT_TRUE(holder.transaction());
    QSqlQuery lock(holder);
    ASSERT_TRUE(lock.exec(QStringLiteral("SELECT idmp FROM mp WHERE idmp = 2 FOR UPDATE")));
    EXPECT_ANY_THROW(Stock::StocksChange(qvws::SharedMp, "C1", 0, 7, "E", KorvaneFunctions::SysClock().now()));
    holder.rollback();
    ASSERT_EQ(ui->boxes.size(), 1);
    // Another workstation's work, not a fault: an information, no error number or driver's text.
    EXPECT_EQ(ui->boxes.first().text, KorvaneData::MessageVerrou);
    EXPECT_EQ(ui->boxes.first().icon, KorvaneFunctions::MsgIcon::Information);
    EXPECT_EQ(count("SELECT COUNT(*) FROM stock_op WHERE quantiteop = 7"), 0);
    expectStockMatchesLedger(qvws::SharedMp);
}

// Both workstations read what the line still needed before either batch was
// written: the line got two batches, twice its kilograms. Now the second is
// told another workstation made it.
TEST_P(WorkstationRaceTest, LineGetsOneBatch) {
    const qint32 ligne = qvws::FabLine(0);
    qint32 idfab = 0;
    const QString other = interleaved("fab_creation", [&] {
        idfab = Manufacturing::EnregistrerFabrication(*Manufacturing::LireLigneReference(ligne), {ligne}, 1000, 1000, 0,
                                                       KorvaneFunctions::SysClock().now());
    });
    EXPECT_GT(idfab, 0);
    EXPECT_TRUE(other.startsWith("REFUSED")) << other.toStdString();
    EXPECT_EQ(count("SELECT SUM(quantite) FROM commande_fab WHERE idproduit = ?", {ligne}), 1000);
    EXPECT_EQ(count("SELECT COUNT(DISTINCT idfab) FROM commande_fab WHERE idproduit = ?", {ligne}), 1);
}

// Two lines of one order put on two trips at once: each workstation computed
// the order from the other's line as it was, and the order stayed at '0'.
TEST_P(WorkstationRaceTest, OrderFollowsBothLines) {
    Execute("DELETE FROM commande_produit WHERE idcommande = ? AND idproduit > ?", {qvws::TripOrder(0), qvws::TripLine(0, 1)});
    const QString other = interleaved("charge", [&] { Planning::AjouterCharge(qvws::FirstTrip, qvws::TripLine(0, 0), 1, Planning::DecisionCharge(qvws::FirstTrip, qvws::TripLine(0, 0))); });
    EXPECT_EQ(other, "OK");
    EXPECT_EQ(count("SELECT COUNT(*) FROM commande_produit WHERE idcommande = ? AND statutproduit = '1'", {qvws::TripOrder(0)}), 2);
    EXPECT_EQ(KorvaneData::GetStringValue("SELECT statutcommande FROM commande WHERE idcommande = ?", {}, {qvws::TripOrder(0)}), "1");
}

// The note was made on the trip while a load was being added: the note's
// recomputation did not see the load, the load's did not see the note, and
// the line stayed at '1' under its note. The load waits for the note now and
// gets it; a note decided before the load came is refused (it would cover a
// load its user never saw).
TEST_P(WorkstationRaceTest, LoadAddedWhileNoteMadeGetsTheNote) {
    const qint32 trip = qvws::FirstTrip, chargee = qvws::TripLine(0, 2), ajoutee = qvws::TripLine(0, 0);
    // The added line on no trip yet, as the editor's picker offers it.
    Execute("UPDATE commande_produit SET quantitepesee = 500 WHERE idproduit IN (?, ?)", {chargee, ajoutee});
    Execute("UPDATE commande_produit SET statutproduit = '1' WHERE idproduit = ?", {chargee});
    Execute("INSERT INTO commande_planning (idproduit, idplanning, nocase, nettcase, ordrechargement, ordrelivraison) "
            "VALUES (?, ?, 2, 'N', 0, 0)",
            {chargee, trip});
    const Planning::LignesClient lignes = Planning::LireLignesClient(2, trip);
    Planning::BLCree made;
    EXPECT_EQ(interleaved("charge", [&] { made = Planning::CreerBL(2, trip, KorvaneFunctions::SysClock().now(), lignes.decided); }, 0), "OK");
    EXPECT_EQ(made.outcome, Planning::BLCree::Outcome::Created);
    for (qint32 ligne : {chargee, ajoutee})
        EXPECT_EQ(KorvaneData::GetStringValue("SELECT statutproduit FROM commande_produit WHERE idproduit = ?", {}, {ligne}), "2") << ligne;

    Execute("DELETE FROM bl WHERE idplanning = ?", {trip});
    Execute("DELETE FROM commande_planning WHERE idproduit = ?", {ajoutee});
    Execute("UPDATE commande_produit SET statutproduit = '1' WHERE idproduit IN (?, ?)", {chargee, ajoutee});  // back on no note
    const QString other = interleaved("bl_tournee", [&] {
        Planning::AjouterCharge(trip, ajoutee, 1, Planning::DecisionCharge(trip, ajoutee));
    }, 2);
    EXPECT_EQ(other.toStdString(), ("REFUSED " + Planning::MessageChargesChangees() + " Le bon de livraison n'a pas été créé.").toStdString());
    EXPECT_EQ(count("SELECT COUNT(*) FROM bl WHERE idplanning = ?", {trip}), 0);
}

// Two workstations sent the same note to invoice (both listed it as still to
// invoice): it went twice into the accounting file. Now the second is told
// the note was sent meanwhile.
TEST_P(WorkstationRaceTest, NoteInvoicedOnce) {
    const QString other = interleaved("export_facturation", [&] {
        EXPECT_TRUE(Planning::FacturerAuPrix(qvws::FirstExportBl, qvws::ExportLine(0), 250,
                                             [] { EXPECT_TRUE(Exchanges::CeresExportBL(qvws::FirstExportBl, false)); }));
    });
    EXPECT_TRUE(other.startsWith("REFUSED")) << other.toStdString();
    EXPECT_EQ(qvws::NotesExportees(), QList<int>({qvws::FirstExportBl}));
    EXPECT_EQ(KorvaneData::GetStringValue("SELECT facture FROM bl WHERE idbl = ?", {}, {qvws::FirstExportBl}), "1");
}

// The balance dialog counted the cell, then another workstation corrected
// the stock: the save carried the count it had read into a new series, and
// the correction, left in the old one, dropped out of stock. Now the save is
// refused and says so; the correction stays.
TEST_P(WorkstationRaceTest, CorrectionWhileTheBalanceDialogIsOpenIsKept) {
    QString other;
    const qvws::Outcome mine = qvws::EntreeParBilan(2000, [&] { other = runOther("entree_bilan", 3); });
    EXPECT_TRUE(other.startsWith("OK")) << other.toStdString();
    EXPECT_FALSE(mine.done);
    ASSERT_FALSE(ui->boxes.isEmpty());
    EXPECT_EQ(ui->boxes.last().text, Stock::MessageStockChange());
    EXPECT_EQ(count("SELECT quantitemp FROM mp WHERE idmp = ?", {qvws::BalanceMp}), qvws::BalanceStart + 5 + 3);
    EXPECT_EQ(count("SELECT COUNT(*) FROM stock_serie WHERE idmp = ?", {qvws::BalanceMp}), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM stock_entree WHERE idmp = ?", {qvws::BalanceMp}), 0);
}

// Two receipts through the balance dialog at once: both dialogs read the
// same series, each save opened its own, and the second one's carried stock
// left the first receipt out (two open series, 7,000 kg missing). Now the
// second is refused; the first receipt is in the one open series.
TEST_P(WorkstationRaceTest, TwoReceiptsThroughTheBalanceDialogKeepBoth) {
    QString other;
    const qvws::Outcome mine = qvws::EntreeParBilan(2000, [&] { other = runOther("entree_bilan", 1); });
    EXPECT_TRUE(other.startsWith("OK")) << other.toStdString();
    EXPECT_FALSE(mine.done);
    const qint32 serie = Stock::StocksSerieID(qvws::BalanceMp);
    EXPECT_EQ(count("SELECT COUNT(*) FROM stock_serie WHERE idmp = ? AND (dateheurefin IS NULL OR dateheurefin = '')", {qvws::BalanceMp}), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM stock_serie WHERE idmp = ? AND idstockserie = ? AND (dateheurefin IS NULL OR dateheurefin = '')",
                    {qvws::BalanceMp, serie}),
              1)
        << "the open series is the current one";
    EXPECT_EQ(count("SELECT quantitemp FROM mp WHERE idmp = ?", {qvws::BalanceMp}), qvws::BalanceStart + 1001);
    EXPECT_EQ(count("SELECT quantitemp FROM mp WHERE idmp = ?", {qvws::BalanceMp}), Stock::ComputeLedgerTotals(qvws::BalanceMp).total);
    EXPECT_EQ(count("SELECT COUNT(*) FROM stock_entree WHERE idmp = ? AND idstockserie = ?", {qvws::BalanceMp, serie}), 1);
    // Saved again, now on the stock as it is, the receipt goes in.
    EXPECT_TRUE(qvws::EntreeParBilan(2000).done);
    EXPECT_EQ(count("SELECT quantitemp FROM mp WHERE idmp = ?", {qvws::BalanceMp}), qvws::BalanceStart + 1001 + 2000);
}

// A line loaded onto the trip while another workstation deleted it: the
// deletion waited for the load, then deleted the trip under it, and told its
// user "Planning supprimé !". Now it finds the load and refuses.
TEST_P(WorkstationRaceTest, TripWithALoadAddedMeanwhileIsNotDeleted) {
    QString refus;
    const QString other = interleaved("suppression_planning", [&] {
        refus = Planning::AjouterCharge(qvws::FirstDelTrip, qvws::DelTripLine(0, 2), 1, Planning::DecisionCharge(qvws::FirstDelTrip, qvws::DelTripLine(0, 2)));
    }, 0);
    EXPECT_EQ(refus, "");
    EXPECT_EQ(other.toStdString(), ("REFUSED " + Manufacturing::MessageRefusSuppressionPlanning(Manufacturing::RefusPlanning::NonVide)).toStdString());
    EXPECT_EQ(count("SELECT COUNT(*) FROM planning WHERE idplanning = ?", {qvws::FirstDelTrip}), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM commande_planning WHERE idplanning = ?", {qvws::FirstDelTrip}), 1);
}

// The trip deleted while another workstation loaded a line onto it: the load
// waited for the deletion, then went onto a trip that no longer existed, its
// line "planned". Now the load is refused and says why.
TEST_P(WorkstationRaceTest, LoadOntoATripDeletedMeanwhileIsRefused) {
    Manufacturing::RefusPlanning refus = Manufacturing::RefusPlanning::BL;
    const QString other = interleaved("suppression_planning", [&] { refus = Manufacturing::SupprimerPlanning(qvws::FirstDelTrip); }, 2);
    EXPECT_EQ(refus, Manufacturing::RefusPlanning::Aucun);
    EXPECT_TRUE(other.startsWith("REFUSED " + Planning::MessagePlanningSupprime())) << other.toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM commande_planning WHERE idplanning = ?", {qvws::FirstDelTrip}), 0);
    EXPECT_EQ(KorvaneData::GetStringValue("SELECT statutproduit FROM commande_produit WHERE idproduit = ?", {}, {qvws::DelTripLine(0, 2)}),
              "0");
    // Deleted again: nothing to delete, and said so.
    EXPECT_EQ(Manufacturing::SupprimerPlanning(qvws::FirstDelTrip), Manufacturing::RefusPlanning::Disparu);
}

// A client merged into another while an order was saved for its number: the
// order was written for the client the merge then deleted. Now the order is
// refused and says the client was merged.
TEST_P(WorkstationRaceTest, OrderForAClientMergedMeanwhileIsRefused) {
    const QString other = interleaved("transfert_client", [&] { Clients::TransfertClient(qvws::MergeNumber(0, 0), qvws::MergeNumber(0, 1)); });
    EXPECT_TRUE(other.startsWith("REFUSED") && other.contains(Orders::MessageClientDisparu().left(60))) << other.toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM client WHERE noclient = ?", {qvws::MergeNumber(0, 0)}), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM commande c WHERE NOT EXISTS (SELECT 1 FROM client k WHERE k.idclient = c.idclient)"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM commande WHERE commentairecommande = ?", {"Fusion 0 poste 1"}), 0);
}

// A client merged into another while its contract or bonus window was saved
// again: the save waited for the merge, then wrote the account back onto the
// client the merge deleted. Now the save is refused and says so.
TEST_P(WorkstationRaceTest, AccountOfAClientMergedMeanwhileIsRefused) {
    // Round 0: the contract window of client S00002.
    const QString other = interleaved("fenetre_compte", [&] { Clients::TransfertClient("S00002", qvws::MergeNumber(0, 1)); });
    EXPECT_TRUE(other.startsWith("REFUSED") && other.contains("Le client choisi vient d'être supprimé ou fusionné")) << other.toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM contrat_client a WHERE NOT EXISTS (SELECT 1 FROM client k WHERE k.idclient = a.idclient)"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM contrat_client WHERE prixcontrat = ?", {"201"}), 0);
}

// A batch made for a line while another workstation deleted the line: both
// were told it went well, and the batch's share stayed on a line that no
// longer existed. Now the deletion waits for the batch and refuses.
TEST_P(WorkstationRaceTest, LineGivenABatchMeanwhileIsNotDeleted) {
    const qint32 ligne = qvws::DelFabLine(0);
    qint32 idfab = 0;
    const QString other = interleaved("suppression_ligne", [&] {
        idfab = Manufacturing::EnregistrerFabrication(*Manufacturing::LireLigneReference(ligne), {ligne}, 1000, 1000, 0,
                                                       KorvaneFunctions::SysClock().now());
    }, 0);
    EXPECT_GT(idfab, 0);
    EXPECT_TRUE(other.startsWith("REFUSED Un autre poste vient de fabriquer")) << other.toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM commande_produit WHERE idproduit = ?", {ligne}), 1);
    EXPECT_EQ(count("SELECT SUM(quantite) FROM commande_fab WHERE idproduit = ?", {ligne}), 1000);
}

// The line deleted while another workstation made a batch for it: the batch
// went in with its share on the deleted line, or was refused as "made by
// another workstation, 0 kg left". Now it is refused for what happened.
TEST_P(WorkstationRaceTest, BatchForALineDeletedMeanwhileIsRefused) {
    const qint32 ligne = qvws::DelFabLine(0);
    QString refus = "?";
    const QString other = interleaved("suppression_ligne", [&] { refus = Orders::SupprimerProduit(ligne); }, 1);
    EXPECT_EQ(refus, "");
    EXPECT_EQ(other.toStdString(), ("REFUSED " + Manufacturing::MessageLigneSupprimee()).toStdString());
    EXPECT_EQ(count("SELECT COUNT(*) FROM commande_fab WHERE idproduit = ?", {ligne}), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM fab WHERE nomfab = 'Soak VL'"), 0);
}

// The batch window open on a batch that another workstation deleted: its
// save wrote the formulas and lines again under a batch that no longer
// existed, and changing or removing a destination said nothing. Now each is
// refused and says the batch was deleted; nothing hangs on it.
TEST_P(WorkstationRaceTest, SavesOnABatchDeletedMeanwhileAreRefused) {
    const qint32 ligne = qvws::FabLine(0);
    const struct {
        const char* what;
        std::function<void(qint32 idfab, const Manufacturing::FabChargee& lue)> save;
    } cases[] = {
        {"batch window saved",
         [](qint32, const Manufacturing::FabChargee& lue) {
             Manufacturing::FabFenetre f = lue.fab;
             f.designation = "Renommee";
             Manufacturing::EnregistrerFab(f, false, lue.verrouillee, false);
         }},
        {"destination quantity changed", [&](qint32 idfab, const auto&) { Manufacturing::ChangerQuantiteDest(idfab, ligne, 400); }},
        {"destination removed", [&](qint32 idfab, const auto&) { Manufacturing::SupprimerDest(idfab, ligne); }},
        {"destination added", [&](qint32 idfab, const auto&) { Manufacturing::AjouterDest(idfab, qvws::TripLine(0, 0), 100); }},
    };
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const qint32 idfab = 1 + i;
        if (idfab > 2)
            Execute("INSERT INTO fab (idfab, nomfab, dateheurefab, quantitefab) VALUES (?, 'Soak', '202612150730', 300)", {idfab});
        Execute("INSERT INTO fab_mp (idfab, idmp, nocellule, quantitefabmp, dateheure) VALUES (?, 3, 'C1', 100, '202612150730')", {idfab});
        Execute("INSERT INTO commande_fab (idproduit, idfab, quantite) VALUES (?, ?, 300)", {ligne, idfab});
        const std::optional<Manufacturing::FabChargee> lue = Manufacturing::ChargerFab(idfab);
        ASSERT_TRUE(lue) << cases[i].what;
        EXPECT_EQ(runOther("suppression_lot", 0, idfab - 1), "OK") << cases[i].what;
        const QString refus = shownBy([&] { cases[i].save(idfab, *lue); });
        EXPECT_TRUE(refus.contains(Manufacturing::MessageFabSupprimee({}))) << cases[i].what << ": " << refus.toStdString();
        for (const char* table : {"fab", "fab_mp", "fab_formule", "commande_fab"})
            EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE idfab = ?").arg(table), {idfab}), 0) << cases[i].what << " " << table;
    }
}

// The deletion window read the batch not yet out of stock; another
// workstation took it out of stock before the user's yes, and the deletion
// took its lines from under their stock debits, leaving operations that no
// batch line names. Now the deletion is refused, says why, and the batch
// stays whole.
TEST_P(WorkstationRaceTest, BatchTakenOutOfStockSinceTheDeletionWindowReadItIsKept) {
    const qint32 idfab = 1;
    const std::optional<Manufacturing::FabTrouvee> lue = Manufacturing::LireFabSuppr(idfab);
    ASSERT_TRUE(lue);
    ASSERT_EQ(runOther("debit_fab", 0, idfab - 1), "OK");
    const qint32 debitees = count("SELECT COUNT(*) FROM fab_mp WHERE idfab = ? AND idstockop IS NOT NULL", {idfab});
    ASSERT_GT(debitees, 0);
    const QString refus = shownBy([&] { Manufacturing::SupprimerFab(idfab, lue->decided); });
    EXPECT_TRUE(refus.startsWith("Un autre poste vient de peser cette fabrication")) << refus.toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM fab WHERE idfab = ?", {idfab}), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM fab_mp WHERE idfab = ? AND idstockop IS NOT NULL", {idfab}), debitees);
}

// The deletion window read a note and asked; before the user's yes another
// workstation deleted the note, or sent it to accounting. The window said
// "Bon de livraison supprimé !" over nothing deleted, or deleted a note
// already in the accounting file. Now it is refused, says why, and a note
// still there stays whole.
TEST_P(WorkstationRaceTest, NoteChangedSinceTheDeletionWindowReadItIsKept) {
    ASSERT_EQ(runOther("suppression_bl", 0, 0), "OK");
    const qint32 made = KorvaneData::GetBLID(qvws::NoteClient, qvws::NoteTrip(0));
    ASSERT_GT(made, 0);
    const struct {
        const char* what;
        qint32 idbl;
        const char* kind;
        int ws;
        QString refusal;
        int left;
    } cases[] = {
        {"deleted meanwhile", made, "suppression_bl", 1, Manufacturing::MessageBLSupprime({}), 0},
        {"invoiced meanwhile", qvws::FirstExportBl, "export_facturation", 0, "Un autre poste vient de modifier ce bon de livraison", 1},
    };
    for (const auto& c : cases) {
        const std::optional<Manufacturing::BLTrouve> lu = Manufacturing::LireBL(c.idbl);
        ASSERT_TRUE(lu) << c.what;
        EXPECT_TRUE(runOther(c.kind, c.ws, 0).startsWith("OK")) << c.what;
        const QString refus = shownBy([&] { Manufacturing::SupprimerBL(c.idbl, lu->decided); });
        EXPECT_TRUE(refus.startsWith(c.refusal)) << c.what << ": " << refus.toStdString();
        EXPECT_EQ(count("SELECT COUNT(*) FROM bl WHERE idbl = ?", {c.idbl}), c.left) << c.what;
    }
}

// The deletion window's "BL envoyé à Ceres" read the note sent and asked;
// before the user's yes another workstation sent the reversal, or deleted
// the note. The reversal went on (two at once deducted the note twice from
// accounting). Now it is refused under the note's lock, says which, sends nothing.
TEST_P(WorkstationRaceTest, NoteReversedOrDeletedSinceTheWindowReadItIsNotSentBack) {
    ASSERT_TRUE(runOther("export_facturation", 0, 0).startsWith("OK"));
    ASSERT_EQ(runOther("suppression_bl", 0, 0), "OK");
    const struct {
        const char* what;
        qint32 idbl;
        const char* kind;
        QString refusal;
    } cases[] = {
        {"reversed meanwhile", qvws::FirstExportBl, "deduction_bl", "Un autre poste vient de modifier ce bon de livraison"},
        {"deleted meanwhile", KorvaneData::GetBLID(qvws::NoteClient, qvws::NoteTrip(0)), "suppression_bl", Manufacturing::MessageBLSupprime({})},
    };
    for (const auto& c : cases) {
        const std::optional<Manufacturing::BLTrouve> lu = Manufacturing::LireBL(c.idbl);
        ASSERT_TRUE(lu) << c.what;
        EXPECT_TRUE(runOther(c.kind, 1, 0).startsWith("OK")) << c.what;
        const qsizetype reversals = qvws::NotesDeduites().size();
        const QString refus = shownBy([&] {
            Manufacturing::DeduireBL(c.idbl, lu->decided, [&] { Exchanges::CeresExportBL(c.idbl, true); });
        });
        EXPECT_TRUE(refus.startsWith(c.refusal)) << c.what << ": " << refus.toStdString();
        EXPECT_EQ(qvws::NotesDeduites().size(), reversals) << c.what;
    }
}

// Two batch editors open on one batch give it to the same line, each the
// kilograms its destination frame proposed from what it read: the line got
// them twice and the batch gave more than it makes. Now the second is refused
// and told, and the line has its kilograms once.
TEST_P(WorkstationRaceTest, DestinationAddedFromTwoEditorsIsGivenOnce) {
    const qint32 idfab = qvws::ModFab(0);
    const qint32 ligne = qvws::ModFabLine(0);
    // What this editor's frame read and proposed: the line needs 300 kg, the batch has 300 free.
    const std::optional<qint32> propose = Manufacturing::QuantiteDestProposee(Manufacturing::QuantiteRestante(ligne), 300);
    ASSERT_EQ(propose, 300);
    QString refus;
    const QString other = interleaved("fabrication_modifiee", [&] { refus = Manufacturing::AjouterDest(idfab, ligne, *propose, 300); }, 1);
    EXPECT_EQ(refus, "");
    EXPECT_EQ(other, "REFUSED " + Manufacturing::MessageDestPrise(0, 0)) << other.toStdString();
    EXPECT_EQ(count("SELECT SUM(quantite) FROM commande_fab WHERE idproduit = ?", {ligne}), 300);
    EXPECT_EQ(count("SELECT quantitedest FROM fab WHERE idfab = ?", {idfab}), 300);
}

// The trip editor open on a trip that another workstation deleted: its
// header and its compartment swap were saved onto nothing and the user was
// told nothing. Now each says the trip was deleted.
TEST_P(WorkstationRaceTest, SavesOnATripDeletedMeanwhileAreRefused) {
    Planning::HeaderValues h;
    h.nomchauffeur = "Autre";
    h.dateheure = KorvaneFunctions::SysClock().now();
    const struct {
        const char* what;
        std::function<QString(qint32)> save;
    } cases[] = {
        {"header saved", [&](qint32 trip) { return Planning::EnregistrerEntete(trip, h, Planning::DecisionEntete(trip)); }},
        {"compartments swapped", [](qint32 trip) { return Planning::InverseCase(trip, 1, 2); }},
    };
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const qint32 trip = qvws::FirstDelTrip + i;
        EXPECT_TRUE(runOther("suppression_planning", 0, i).startsWith("OK")) << cases[i].what;
        EXPECT_TRUE(cases[i].save(trip).startsWith(Planning::MessagePlanningSupprime())) << cases[i].what;
        EXPECT_EQ(count("SELECT COUNT(*) FROM planning WHERE idplanning = ?", {trip}), 0) << cases[i].what;
    }
}

// The trip editor checked the loads against the new truck's compartments,
// then another workstation loaded a line into compartment 5: a truck of four
// was saved under a load it has no room for. Now the check is made again
// under the trip's lock and the change is refused.
TEST_P(WorkstationRaceTest, SmallerTruckAfterALoadAddedMeanwhileIsRefused) {
    insertRow("camion", {{"idcamion", 7}, {"nomcamion", "Quatre cases"}, {"nbcases", 4}, {"capacites", ""}, {"affichercamion", "1"}});
    EXPECT_FALSE(Planning::CaseAuDela(qvws::FirstTrip, 4));  // what the window checked
    const KorvaneData::Precondition entete = Planning::DecisionEntete(qvws::FirstTrip);
    EXPECT_EQ(runOther("charge", 4), "OK");                  // loads into compartment 5
    Planning::HeaderValues h;
    h.idcamion = 7;
    h.dateheure = KorvaneFunctions::SysClock().now();
    EXPECT_EQ(Planning::EnregistrerEntete(qvws::FirstTrip, h, entete), Planning::MessageChangementCamion());
    EXPECT_EQ(count("SELECT COUNT(*) FROM planning WHERE idplanning = ? AND idcamion = 7", {qvws::FirstTrip}), 0);
}

// A line deleted while its pre-planning was loaded onto a trip: the load
// went in for the deleted line, and the board said "Planning complété !".
// Now the line is locked as a single load locks it, and left out with a
// message; the pre-planning's other line is loaded.
TEST_P(WorkstationRaceTest, LineDeletedWhileItsPrePlanningIsLoadedIsLeftOut) {
    const qint32 ligne = qvws::DelFabLine(0);
    const qint32 autre = qvws::DelTripLine(0, 0);
    insertRow("camion", {{"idcamion", 7}, {"nomcamion", "Quatre cases"}, {"nbcases", 4}, {"capacites", ""}, {"affichercamion", "1"}});
    Execute("UPDATE planning SET idcamion = 7 WHERE idplanning = ?", {qvws::FirstDelTrip});
    {
        const KorvaneData::lockcheck::Pause setUp;  // the test's own panel, as another workstation left it
        insertRow("preplanning", {{"idpreplanning", 1}, {"nompreplanning", "Tournée"}, {"datepreplanning", "2026121500"}, {"iddepot", 20}});
        for (qint32 id : {autre, ligne}) insertRow("preplanning_produit", {{"idpreplanning", 1}, {"idproduit", id}});
    }
    QString refus = "?";
    const QString other = interleaved("chargement_preplanning", [&] { refus = Orders::SupprimerProduit(ligne); });
    EXPECT_EQ(refus, "");
    EXPECT_EQ(other.toStdString(), ("REFUSED " + Planning::MessageLignesSupprimees({ligne})).toStdString());
    EXPECT_EQ(count("SELECT COUNT(*) FROM commande_planning WHERE idproduit = ?", {ligne}), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM commande_planning WHERE idproduit = ? AND idplanning = ?", {autre, qvws::FirstDelTrip}), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM preplanning"), 0);
}

// A line's accounts saved while another workstation deleted the line: the
// deletion gave back what it found, the save's operation went in after it,
// on a line that no longer existed. Now the save waits for the deletion and
// is refused.
TEST_P(WorkstationRaceTest, AccountsOfALineDeletedMeanwhileAreRefused) {
    const qint32 ligne = qvws::DelFabLine(0);
    QString refus = "?";
    const QString other = interleaved("operations_ligne", [&] { refus = Orders::SupprimerProduit(ligne); });
    EXPECT_EQ(refus, "");
    EXPECT_TRUE(other.startsWith("REFUSED") && other.contains("Ce produit vient d'être supprimé de sa commande")) << other.toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM contrat_op WHERE idproduit = ?", {ligne}), 0);
}

// The client record open while another workstation merged the client into
// another: the save updated nothing and wrote the phones, cahiers des charges
// and invoicing account of a client that no longer existed, then said
// "Client modifié !". Now it is refused and says the client was merged.
TEST_P(WorkstationRaceTest, RecordOfAClientMergedMeanwhileIsRefused) {
    const qint32 idclient = qvws::FirstMergeClient;
    std::optional<Clients::FicheClient> fiche = Clients::LireFiche(idclient);
    ASSERT_TRUE(fiche);
    const KorvaneData::Precondition lue = Clients::DecisionFiche(idclient);
    EXPECT_TRUE(runOther("transfert_client", 0).startsWith("OK"));
    fiche->tels = {{"0299000000", "Bureau"}};
    EXPECT_TRUE(shownBy([&] { Clients::EnregistrerFiche(*fiche, false, lue); }).contains(Clients::MessageFicheDisparue()));
    for (const char* table : {"client", "client_tel", "client_cdc", "client_fact"})
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE idclient = ?").arg(table), {idclient}), 0) << table;
}

// A new client saved with a representative another workstation was deleting:
// the deletion counted the clients without the new one and deleted the
// representative under it. Now the deletion waits for the save and refuses.
TEST_P(WorkstationRaceTest, RepresentativeGivenAClientMeanwhileIsNotDeleted) {
    insertRow("commercial", {{"idcommercial", 2}, {"nomcommercial", "Second"}, {"blcommercial", "BL"}, {"eticommercial", "ETI"}});
    Clients::FicheClient f;
    f.noclient = "R00001";
    f.nomclient = "Client du second";
    f.idcommercial = 2;
    const QString other = interleaved("suppression_commercial", [&] { Clients::EnregistrerFiche(f, true, {}); });
    EXPECT_TRUE(other.startsWith("REFUSED")) << other.toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM commercial WHERE idcommercial = 2"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM client WHERE idcommercial = 2"), 1);
}

// A truck, a depot or a representative checked as unused when the user asked
// to delete it; another workstation then put it to use (or deleted it): the
// deletion went ahead and the trip, stock or client was left naming nothing.
// Now the row is locked and its uses counted again, and the refusal says why.
TEST_P(WorkstationRaceTest, ReferenceRowPutToUseMeanwhileIsNotDeleted) {
    insertRow("camion", {{"idcamion", 7}, {"nomcamion", "Quatre cases"}, {"nbcases", 4}, {"capacites", ""}, {"affichercamion", "1"}});
    insertRow("camion", {{"idcamion", 8}, {"nomcamion", "Autre"}, {"nbcases", 4}, {"capacites", ""}, {"affichercamion", "1"}});
    insertRow("depot", {{"iddepot", 30}, {"nomdepot", "Annexe"}, {"cellules", "A1"}});
    const struct {
        const char* form;
        const char* key;
        const char* meanwhile;  // what the other workstation does
        const char* refusal;    // the start of what the user is told
    } cases[] = {
        {"FrmCamion", "7", "UPDATE planning SET idcamion = 7 WHERE idplanning = 1", "Ce camion est déjà utilisé"},
        {"FrmDepot", "30", "INSERT INTO stock_depot (idmp, iddepot, quantitemp) VALUES (3, 30, 0)", "Ce dépôt est utilisé"},
        {"FrmCamion", "8", "DELETE FROM camion WHERE idcamion = 8", "Cet élément vient d'être supprimé"},
    };
    for (const auto& c : cases) {
        const RawMaterials::RefTable& t = RawMaterials::Editor(c.form);
        std::optional<RawMaterials::Row> row;
        for (const RawMaterials::Row& r : RawMaterials::ListRows(t))
            if (r.cells.value(0) == c.key) row = r;
        ASSERT_TRUE(row) << c.form << " " << c.key;
        EXPECT_FALSE(RawMaterials::CheckDelete(t, 3, *row)) << c.form << " " << c.key;  // what the window checked
        QSqlQuery other(secondConnection());
        ASSERT_TRUE(other.exec(c.meanwhile)) << other.lastError().text().toStdString();
        const std::optional<RawMaterials::Refusal> refus = RawMaterials::Delete(t, *row);
        ASSERT_TRUE(refus) << c.form << " " << c.key;
        EXPECT_TRUE(refus->text.startsWith(QString::fromUtf8(c.refusal))) << refus->text.toStdString();
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM camion WHERE idcamion = 7"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM depot WHERE iddepot = 30"), 1);
}

// The order window saved its header for an order, or the client it read,
// that another workstation deleted or merged meanwhile; the trip editor made
// a note on a trip deleted meanwhile. Each is refused and says so.
TEST_P(WorkstationRaceTest, OrderHeaderAndNoteOnRowsGoneMeanwhileAreRefused) {
    Orders::EnteteCommande e;
    e.datecommande = e.datesouhaitee = KorvaneFunctions::SysClock().now();
    e.idclient = qvws::FirstMergeClient;
    e.idcommande = Orders::InsererCommande(e);
    ASSERT_GT(e.idcommande, 0);
    EXPECT_TRUE(runOther("transfert_client", 0).startsWith("OK"));
    EXPECT_TRUE(shownBy([&] { Orders::ModifierCommande(e); }).contains(Orders::MessageClientDisparu()));

    e.idclient = 2;
    e.idcommande = Orders::InsererCommande(e);
    QSqlQuery other(secondConnection());
    ASSERT_TRUE(other.exec(QStringLiteral("DELETE FROM commande WHERE idcommande = %1").arg(e.idcommande)));
    EXPECT_TRUE(shownBy([&] { Orders::ModifierCommande(e); }).contains(Orders::MessageCommandeDisparue()));
    EXPECT_EQ(count("SELECT COUNT(*) FROM commande WHERE idcommande = ?", {e.idcommande}), 0);

    EXPECT_TRUE(runOther("suppression_planning", 0).startsWith("OK"));
    EXPECT_EQ(Planning::CreerBL(2, qvws::FirstDelTrip, KorvaneFunctions::SysClock().now(), {}).outcome, Planning::BLCree::Outcome::TripGone);
    EXPECT_EQ(count("SELECT COUNT(*) FROM bl WHERE idplanning = ?", {qvws::FirstDelTrip}), 0);
}

// The cereal window open on a cereal another workstation deleted: its grid
// and a raw material added to it were written under a cereal that no longer
// existed. Now each is refused and says so.
TEST_P(WorkstationRaceTest, WritesUnderACerealDeletedMeanwhileAreRefused) {
    const struct {
        const char* what;
        std::function<void()> save;
    } cases[] = {
        {"grid saved", [] { Clients::EnregistrerGrilleTexte(Clients::GrilleEchange::Humidite, 2, "10 12 5"); }},
        {"raw material added", [] { Clients::AjouterMPCereale(2, "Soak MP 4", "A4"); }},
    };
    for (const auto& c : cases) {
        insertRow("echange_mp", {{"idechangemp", 2}, {"nomechangemp", "Orge"}});
        QSqlQuery other(secondConnection());
        ASSERT_TRUE(other.exec("DELETE FROM echange_mp WHERE idechangemp = 2"));
        EXPECT_TRUE(shownBy(c.save).contains(Clients::MessageCerealeSupprimee({}))) << c.what;
    }
    for (const char* table : {"echange_humidite", "echange_compo"})
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE idechangemp = 2").arg(table)), 0) << table;
}

// A receipt corrected while another workstation booked a new receipt through
// the balance dialog: the balance moved the receipt into a new series, the
// correction went into the old one; the receipt said 3,001 kg, the stock
// counted 1,000, and both users were told it was saved. Now the correction
// waits for the balance and is refused, saying why.
TEST_P(WorkstationRaceTest, ReceiptCorrectedDuringABalanceReceiptIsRefused) {
    qint32 id = 0;
    EXPECT_EQ(shownBy([&] { id = receipt(); }), "");
    ASSERT_GT(id, 0);
    qvws::Outcome mine;
    const QString other = interleaved("correction_entree", [&] { mine = qvws::EntreeParBilan(2000); });
    EXPECT_TRUE(mine.done);
    EXPECT_EQ(other.toStdString(), ("REFUSED " + Stock::MessageEntreeBilan()).toStdString());
    EXPECT_EQ(count("SELECT quantitemp FROM stock_entree WHERE idstockentree = ?", {id}), 1000);
    expectBalanceMpFollowsItsLedger();
    // Loaded again, the receipt is no longer correctable.
    EXPECT_FALSE(Stock::QuantiteModifiable(id));
}

// A receipt booked through the balance dialog is one transaction, the raw
// material locked before its first statement: another workstation that
// adjusts the same raw material, or corrects its last receipt, at any point
// of it waits for the whole. The adjustment is kept; the correction is
// refused, the balance having moved that receipt out of the current series.
TEST_P(WorkstationRaceTest, BalanceReceiptIsOneActionForTheOthers) {
    // How many statements the action writes.
    int statements = 0;
    std::function<void()> compter = [&] {
        ++statements;
        KorvaneData::BeforeNextExecute(compter);
    };
    KorvaneData::BeforeNextExecute(compter);
    ASSERT_TRUE(qvws::EntreeParBilan(2000).done);
    KorvaneData::BeforeNextExecute({});
    ASSERT_GT(statements, 2);
    qint32 expected = count("SELECT quantitemp FROM mp WHERE idmp = ?", {qvws::BalanceMp});
    for (int nth : {1, statements / 2, statements}) {
        for (const bool correction : {false, true}) {
            SCOPED_TRACE(QStringLiteral("statement %1, %2").arg(nth).arg(correction ? "correction" : "adjustment").toStdString());
            qint32 id = 0;
            if (correction) {
                id = receipt();
                expected += 1000;
            }
            QString shown;
            qvws::Outcome mine;
            const QString other = correction
                                      ? interleavedAt(nth, "correction_entree", [&] { mine = qvws::EntreeParBilan(2000); }, shown)
                                      : interleavedAt(nth, "entree_bilan", [&] { mine = qvws::EntreeParBilan(2000); }, shown, 3);
            EXPECT_TRUE(mine.done);
            expected += 2000;
            if (correction) {
                EXPECT_EQ(other.toStdString(), ("REFUSED " + Stock::MessageEntreeBilan()).toStdString());
                EXPECT_EQ(count("SELECT quantitemp FROM stock_entree WHERE idstockentree = ?", {id}), 1000);
            } else {
                EXPECT_TRUE(other.startsWith("OK")) << other.toStdString();
                expected += 8;
            }
            EXPECT_EQ(count("SELECT quantitemp FROM mp WHERE idmp = ?", {qvws::BalanceMp}), expected);
            expectBalanceMpFollowsItsLedger();
            // Each balance came with its receipt.
            EXPECT_EQ(count("SELECT COUNT(*) FROM stock_serie WHERE idmp = ?", {qvws::BalanceMp}),
                      1 + count("SELECT COUNT(DISTINCT idstockserie) FROM stock_entree WHERE idmp = ?", {qvws::BalanceMp}));
        }
    }
}

// A receipt corrected, or the stock clean-up run, while another workstation
// posts an adjustment to the same raw material: the ledger took its running
// sums before the raw material, the adjustment the raw material first; they
// deadlocked (an error box on PostgreSQL, retries on MariaDB). Now both take
// the raw material first: the other waits, nobody deadlocks, and both changes
// are in the stock.
TEST_P(WorkstationRaceTest, LedgerChangesMeetAdjustmentsWithoutDeadlock) {
    const QDateTime date = KorvaneFunctions::ToTheMinute(KorvaneFunctions::SysClock().now()).addSecs(-60);
    qint32 id = 0;
    const struct {
        const char* what;
        std::function<void()> prepare;
        int nth;  // the written statement the adjustment comes before: the sums are taken, the raw material not
        std::function<void()> save;
        qint32 change;  // what preparing and saving add to the stock
    } cases[] = {
        {"receipt corrected", [&] { id = receipt(); }, 4,
         [&] { Stock::ModifierEntree(Stock::LireEntree(id)->champs, qvws::BalanceMp, 3000, {}); }, 1000 + 2000},
        {"stock cleaned up",
         [&] {
             // Three alike, entered by hand (no receipt): the clean-up keeps one.
             for (int i = 0; i < 3; ++i) Stock::StocksChange(qvws::BalanceMp, "C1", 0, 5, "E", date);
         },
         4, [] { EXPECT_EQ(Stock::CleanStocks(), 2); }, 5},
    };
    qint32 expected = count("SELECT quantitemp FROM mp WHERE idmp = ?", {qvws::BalanceMp});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QString shown;
        // Workstation 3 adjusts by 5 + 3 kg.
        c.prepare();
        const QString other = interleavedAt(c.nth, "entree_bilan", c.save, shown, 3);
        EXPECT_EQ(shown, "");
        EXPECT_TRUE(other.startsWith("OK")) << other.toStdString();
        expected += c.change + 8;
        EXPECT_EQ(count("SELECT quantitemp FROM mp WHERE idmp = ?", {qvws::BalanceMp}), expected);
        expectBalanceMpFollowsItsLedger();
    }
}

// The contract or bonus window saved while an operation was drawn on the
// account: the window computed the remaining quantity before the draw was
// committed and wrote it after, and the draw was lost from it (the contract
// overdrawn, nobody told). Now the window's save locks the account first.
TEST_P(WorkstationRaceTest, AccountWindowSavedDuringADrawKeepsTheDraw) {
    Execute("UPDATE client SET noclient = 'S00002' WHERE idclient = 2");  // a number of the site's length
    for (const char* prefix : {"contrat", "boni"}) {
        SCOPED_TRACE(prefix);
        const QString table = QStringLiteral("%1_client").arg(prefix);
        const qint32 before = count(QStringLiteral("SELECT quantiterestante FROM %1 WHERE id%2 = 1").arg(table, prefix));
        const QString other = interleaved(QStringLiteral("fenetre_%1").arg(prefix), [&] {
            EXPECT_TRUE(Clients::AjouterOperation(prefix, 1, "6000", KorvaneFunctions::SysClock().now()));
        });
        EXPECT_TRUE(other.startsWith("OK")) << other.toStdString();
        EXPECT_EQ(count(QStringLiteral("SELECT quantiterestante FROM %1 WHERE id%2 = 1").arg(table, prefix)), before - 6000);
        EXPECT_EQ(count(QStringLiteral("SELECT quantite%2 - quantiterestante FROM %1 WHERE id%2 = 1").arg(table, prefix)),
                  count(QStringLiteral("SELECT SUM(quantiteop) FROM %1_op WHERE id%1 = 1").arg(prefix)));
    }
}

// A load moved from its trip to another while a note was made on the first,
// or either trip was finalised: the load left a trip whose note had just been
// printed with it (without the box that asks), or a trip told "Planning
// archivé" gained or lost a load afterwards (a pre-planning's loads too). Now
// the move checks both trips again under their locks, and is refused saying
// what happened.
TEST_P(WorkstationRaceTest, LoadMovedWhileItsTripsChangeIsRefused) {
    const qint32 depuis = qvws::FirstMoveTrip, vers = qvws::FirstMoveTrip + 1;
    Execute("UPDATE commande_produit SET quantitepesee = 1000 WHERE idproduit = ?", {qvws::MoveLine(0)});
    const struct {
        const char* what;
        std::function<void()> meanwhile;
        QString refusal;  // the start of what the mover is told
    } cases[] = {
        {"note made on its trip", [&] { Planning::CreerBL(2, depuis, KorvaneFunctions::SysClock().now(), Planning::LireLignesClient(2, depuis).decided); }, Planning::MessageChargeSurBL()},
        {"its trip archived", [&] { Planning::Archiver(depuis, false, Planning::DecisionFinalisation(depuis)); }, Planning::MessagePlanningArchive()},
        {"the other trip archived", [&] { Planning::Archiver(vers, false, Planning::DecisionFinalisation(vers)); }, Planning::MessagePlanningArchive()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString other = interleaved("deplacement_charge", c.meanwhile);
        EXPECT_TRUE(other.startsWith("REFUSED " + c.refusal)) << other.toStdString();
        EXPECT_EQ(count("SELECT COUNT(*) FROM commande_planning WHERE idproduit = ? AND idplanning = ?", {qvws::MoveLine(0), depuis}), 1);
        EXPECT_EQ(count("SELECT COUNT(*) FROM commande_planning WHERE idplanning = ?", {vers}), 0);
        Execute("DELETE FROM bl WHERE idplanning = ?", {depuis});
        Execute("UPDATE planning SET statutplanning = '0' WHERE idplanning IN (?, ?)", {depuis, vers});
        Execute("UPDATE commande_produit SET statutproduit = '1' WHERE idproduit = ?", {qvws::MoveLine(0)});
    }
    // A pre-planning loaded onto a trip archived meanwhile: refused too.
    insertRow("camion", {{"idcamion", 7}, {"nomcamion", "Quatre cases"}, {"nbcases", 4}, {"capacites", ""}, {"affichercamion", "1"}});
    Execute("UPDATE planning SET idcamion = 7 WHERE idplanning = ?", {qvws::FirstDelTrip});
    {
        const KorvaneData::lockcheck::Pause setUp;  // the test's own panel, as another workstation left it
        insertRow("preplanning", {{"idpreplanning", 1}, {"nompreplanning", "Tournée"}, {"datepreplanning", "2026121500"}, {"iddepot", 20}});
        insertRow("preplanning_produit", {{"idpreplanning", 1}, {"idproduit", qvws::DelTripLine(0, 0)}});
    }
    const QString other = interleaved("chargement_preplanning", [] { Planning::Archiver(qvws::FirstDelTrip, false, Planning::DecisionFinalisation(qvws::FirstDelTrip)); });
    EXPECT_EQ(other.toStdString(), ("REFUSED " + Planning::MessagePlanningArchive()).toStdString());
    EXPECT_EQ(count("SELECT COUNT(*) FROM commande_planning WHERE idplanning = ?", {qvws::FirstDelTrip}), 0);
    Execute("UPDATE planning SET statutplanning = '0' WHERE idplanning = ?", {qvws::FirstDelTrip});

    // Nothing in the way: the load moves.
    EXPECT_EQ(runOther("deplacement_charge"), "OK");
    EXPECT_EQ(count("SELECT COUNT(*) FROM commande_planning WHERE idproduit = ? AND idplanning = ?", {qvws::MoveLine(0), vers}), 1);
}

// Two boards dropped the same waiting line on two pre-plannings: the second
// waited for the first's lock on the line, then added it all the same; both
// were told it was done and the line sat on two panels. Now the second finds
// it planned and says so.
TEST_P(WorkstationRaceTest, LineDroppedOnTwoPrePlanningsGoesOnOne) {
    const qint32 ligne = qvws::TripLine(0, qvws::Postes - 1);
    {
        const KorvaneData::lockcheck::Pause setUp;  // the test's own panel, as another workstation left it
        for (int id : {1, 2}) insertRow("preplanning", {{"idpreplanning", id}, {"nompreplanning", "Tournée"}, {"datepreplanning", "2026121500"}, {"iddepot", 20}});
    }
    QString mine = "?";
    const QString other = interleaved("depot_preplanning", [&] { mine = Planning::AjouterAuPrePlanning(1, ligne); });
    EXPECT_EQ(mine, "");
    EXPECT_EQ(other.toStdString(), ("REFUSED " + Planning::MessageLigneDejaPlanifiee()).toStdString());
    EXPECT_EQ(count("SELECT COUNT(*) FROM preplanning_produit WHERE idproduit = ?", {ligne}), 1);
    EXPECT_EQ(count("SELECT idpreplanning FROM preplanning_produit WHERE idproduit = ?", {ligne}), 1);
}

// A trip finalised while another trip editor, open on it before, saved its
// header: the boxes were confirmed in a commit of their own, the header wrote
// its unticked boxes over them, and the archiving did not write them again: an
// archived trip with neither box ticked, and nobody told. Now finalising is
// one transaction under the trip's lock, and the header save, which waits for
// it, finds the trip archived and says so.
TEST_P(WorkstationRaceTest, HeaderSavedWhileTheTripIsFinalisedKeepsItsBoxes) {
    const qint32 trip = qvws::TruckTrip(0);
    Execute("UPDATE planning SET idcamion = ? WHERE idplanning = ?", {qvws::RefCamion(0), trip});
    QPointer<FrmPlanning> w = new FrmPlanning;
    ASSERT_TRUE(w->Modif(trip));
    w->ChkTraceOK->setChecked(true);
    w->ChkFactOK->setChecked(true);
    const QString other = interleaved("entete_camion", [&] { w->BtnFin_Click(); });
    EXPECT_EQ(other.toStdString(),
              ("REFUSED " + Planning::MessagePlanningArchive() + " Son en-tête n'a pas été enregistré.").toStdString());
    EXPECT_EQ(KorvaneData::GetStringValue("SELECT CONCAT(statutplanning, statuttrace, statutfact) FROM planning WHERE idplanning = ?", {},
                                          {trip}),
              "211");
    delete w.data();
}

// Two batch editors give one batch to two lines at once, each the
// kilograms its destination frame proposed from the batch's free kilograms
// as it read them: together they took more than the batch makes. The second
// reads them again under the batch's lock and is refused.
TEST_P(WorkstationRaceTest, TwoLinesTakingSharesOfOneBatchAtOnceKeepWithinIt) {
    const qint32 idfab = qvws::PartFab(0);
    const qint32 mine = qvws::PartLine(0, 0);
    const qint32 theirs = qvws::PartLine(0, 1);
    Execute("UPDATE commande_produit SET quantitecommandee = 800 WHERE idproduit = ?", {mine});
    QString refus;
    // The other workstation (ws 2) gives the batch to its own line.
    const QString other = interleaved("partage_fab", [&] { refus = Manufacturing::AjouterDest(idfab, mine, 800, 1000); }, 2);
    EXPECT_EQ(refus, "");
    EXPECT_TRUE(other.startsWith("REFUSED ")) << other.toStdString();
    EXPECT_EQ(count("SELECT SUM(quantite) FROM commande_fab WHERE idfab = ?", {idfab}), 800);
    EXPECT_EQ(count("SELECT COUNT(*) FROM commande_fab WHERE idproduit = ?", {theirs}), 0);
    EXPECT_EQ(count("SELECT quantitedest FROM fab WHERE idfab = ?", {idfab}), 800);
}

// The same two lines, each given the batch's half at once: both shares are
// kept, and the batch counts them both.
TEST_P(WorkstationRaceTest, TwoLinesTakingHalvesOfOneBatchAtOnceAreBothCounted) {
    const qint32 idfab = qvws::PartFab(0);
    const QString other =
        interleaved("partage_fab", [&] { EXPECT_EQ(Manufacturing::AjouterDest(idfab, qvws::PartLine(0, 0), 500, 1000), ""); }, 2);
    EXPECT_TRUE(other.startsWith("OK")) << other.toStdString();
    EXPECT_EQ(count("SELECT quantite FROM commande_fab WHERE idproduit = ?", {qvws::PartLine(0, 1)}), 500);
    EXPECT_EQ(count("SELECT quantitedest FROM fab WHERE idfab = ?", {idfab}), 1000);
}

// A delivery note invoiced and sent to accounting on the board while an
// order window, opened on its line before, still showed the price open: the
// line's save wrote its price (301 in the base, 250 in the accounting file).
// Now the save reads again, under the note's and the line's locks, whether
// the line is invoiced, and refuses.
TEST_P(WorkstationRaceTest, LineSavedAfterItsNoteWasInvoicedIsRefused) {
    const qint32 ligne = qvws::ExportLine(0);
    const std::optional<Orders::LigneChargee> lue = Orders::LireLigne(ligne);
    ASSERT_TRUE(lue);
    Orders::LigneEditee l;
    l.idcommande = count("SELECT idcommande FROM commande_produit WHERE idproduit = ?", {ligne});
    l.idproduit = ligne;
    l.fabrique = lue->fabrique;
    l.facture = Orders::EstFacture(ligne);
    ASSERT_FALSE(l.facture);
    l.facturationActive = true;
    l.quantite = lue->quantite;
    l.quantitePesee = lue->quantitePesee;
    l.designation = lue->nomproduit;
    l.ceres = true;
    l.prix = "301";
    if (lue->iddepot) l.iddepot = *lue->iddepot;
    l.formules = lue->formules;
    l.compo = lue->compo;
    // The note invoiced on the board from start to end meanwhile.
    EXPECT_TRUE(runOther("export_facturation").startsWith("OK"));
    EXPECT_EQ(shownBy([&] { Orders::EcrireLigneAvec(l, {}); }), Orders::MessageLigneFacturee());
    // A save that says nothing fails here, it does not read a box that is not there.
    ASSERT_FALSE(ui->boxes.isEmpty());
    EXPECT_EQ(ui->boxes.last().icon, KorvaneFunctions::MsgIcon::Information);
    EXPECT_EQ(count("SELECT prixproduit FROM commande_produit WHERE idproduit = ?", {ligne}), 250);
}

// The trip editor opened on a trip, the client's one load selected, weighed:
// "Créer BL" enabled. Another workstation then took the load off, or typed
// its weighed quantity as 0, and the click made an empty note, or a note
// over an unweighed line: the enabling rows were read once, when the grid
// was filled. Now the note reads them again under the trip's lock, and the
// user is told what the other workstation changed.
TEST_P(WorkstationRaceTest, NoteFromAnEditorOpenedBeforeIsRefusedWhenItsLoadsChanged) {
    const qint32 trip = qvws::FirstMoveTrip + 1, ligne = qvws::MoveLine(0);
    const struct {
        const char* other;
        QString told;
    } cases[] = {
        {"retrait_charge", Planning::MessageChargesChangees()},
        {"pesee_nulle", Planning::MessagePeseeChangee()},
    };
    insertRow("camion", {{"idcamion", 7}, {"nomcamion", "Quatre cases"}, {"nbcases", 4}, {"capacites", ""}, {"affichercamion", "1"}});
    Execute("UPDATE planning SET idcamion = 7 WHERE idplanning = ?", {trip});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.other);
        Execute("DELETE FROM commande_planning WHERE idproduit = ?", {ligne});
        Execute("INSERT INTO commande_planning (idproduit, idplanning, nocase, nettcase, ordrechargement, ordrelivraison) "
                "VALUES (?, ?, 1, 'N', 0, 0)",
                {ligne, trip});
        Execute("UPDATE commande_produit SET quantitepesee = 1000 WHERE idproduit = ?", {ligne});
        QPointer<FrmPlanning> w = new FrmPlanning;
        ASSERT_TRUE(w->Modif(trip));
        int row = -1;
        for (int r = 0; r < w->Grid->rowCount(); ++r)
            if (w->Grid->cell(r, Planning::ColIdProduit).text == QString::number(ligne)) row = r;
        ASSERT_GE(row, 0);
        w->LstPlanning->selectRow(row);
        w->LstPlanning_MouseUp(1, 0, 0, 0);
        ASSERT_TRUE(w->BtnCreerBL->isEnabled());
        EXPECT_EQ(runOther(c.other), "OK");
        const qsizetype before = ui->boxes.size();
        w->BtnCreerBL_Click();
        ASSERT_EQ(ui->boxes.size(), before + 1) << "one box";
        EXPECT_EQ(ui->boxes.last().text.toStdString(), (c.told + " Le bon de livraison n'a pas été créé.").toStdString());
        EXPECT_EQ(ui->boxes.last().icon, KorvaneFunctions::MsgIcon::Information);
        EXPECT_EQ(count("SELECT COUNT(*) FROM bl WHERE idplanning = ?", {trip}), 0) << "nothing written";
        EXPECT_FALSE(w->BtnCreerBL->isEnabled()) << "the grid shows what the other workstation left";
        delete w.data();
    }
    // The load taken off while the note is being made: the removal waits for
    // the note, then finds the load printed on it and leaves it.
    Execute("DELETE FROM commande_planning WHERE idproduit = ?", {ligne});
    Execute("INSERT INTO commande_planning (idproduit, idplanning, nocase, nettcase, ordrechargement, ordrelivraison) "
            "VALUES (?, ?, 1, 'N', 0, 0)",
            {ligne, trip});
    Execute("UPDATE commande_produit SET quantitepesee = 1000 WHERE idproduit = ?", {ligne});
    const Planning::LignesClient lignes = Planning::LireLignesClient(2, trip);
    Planning::BLCree made;
    const QString other = interleaved("retrait_charge", [&] { made = Planning::CreerBL(2, trip, KorvaneFunctions::SysClock().now(), lignes.decided); });
    EXPECT_EQ(made.outcome, Planning::BLCree::Outcome::Created);
    EXPECT_EQ(other.toStdString(), ("REFUSED " + Planning::MessageChargeSurBL()).toStdString());
    EXPECT_EQ(count("SELECT COUNT(*) FROM commande_planning WHERE idplanning = ? AND idproduit = ?", {trip, ligne}), 1);
}

// The trip editor read that the line's client needs no fully emptied truck,
// then the client card gave the client a cahier des charges requiring one:
// the load went onto a truck without it. Now the load reads the requirement
// again with the client held, and refuses; with no window behind it, the
// requirement itself refuses; an equipped truck takes the load.
TEST_P(WorkstationRaceTest, LoadDecidedBeforeARequirementOfFullEmptyingIsRefused) {
    const qint32 trip = qvws::FirstMoveTrip + 1, ligne = qvws::MoveLine(0);
    // The shared rows' requirement of full emptying.
    ASSERT_EQ(count("SELECT COUNT(*) FROM cdc WHERE idcdc = 90 AND vidangecamion = '1'"), 1);
    // The line on no trip yet, as the picker offers it.
    Execute("DELETE FROM commande_planning WHERE idproduit = ?", {ligne});
    Execute("UPDATE commande_produit SET statutproduit = '0' WHERE idproduit = ?", {ligne});
    const KorvaneData::Precondition decided = Planning::DecisionCharge(trip, ligne);
    EXPECT_EQ(runOther("cdc_vidange"), "OK");
    ASSERT_TRUE(Planning::VidangeRequise(ligne));
    const QString pasCharge = " Le produit n'y a pas été chargé.";
    EXPECT_EQ(Planning::AjouterCharge(trip, ligne, 1, decided).toStdString(),
              "Un autre poste vient de changer les cahiers des charges de ce client (vidange intégrale du camion)." + pasCharge.toStdString());
    EXPECT_EQ(Planning::AjouterCharge(trip, ligne, 1, {}), Planning::MessageVidangeRequise() + pasCharge);
    EXPECT_EQ(count("SELECT COUNT(*) FROM commande_planning WHERE idplanning = ?", {trip}), 0) << "nothing written";

    insertRow("camion", {{"idcamion", 8}, {"nomcamion", "Vidange"}, {"nbcases", 4}, {"capacites", ""}, {"affichercamion", "1"},
                         {"vidangeintegrale", "1"}});
    Execute("UPDATE planning SET idcamion = 8 WHERE idplanning = ?", {trip});
    EXPECT_EQ(Planning::AjouterCharge(trip, ligne, 1, Planning::DecisionCharge(trip, ligne)), "");
    EXPECT_EQ(count("SELECT COUNT(*) FROM commande_planning WHERE idplanning = ?", {trip}), 1);
}

// A client card open while another workstation's card gave the client a
// cahier des charges: the save wrote the list it showed and the requirement
// was gone, unseen. Now the save reads the card again under the client's
// lock and refuses.
TEST_P(WorkstationRaceTest, CardSavedOverAnotherWorkstationsChangeIsRefused) {
    // The shared rows' requirement of full emptying.
    ASSERT_EQ(count("SELECT COUNT(*) FROM cdc WHERE idcdc = 90 AND vidangecamion = '1'"), 1);
    const qint32 idclient = 2;
    const KorvaneData::Precondition lue = Clients::DecisionFiche(idclient);
    std::optional<Clients::FicheClient> fiche = Clients::LireFiche(idclient);
    ASSERT_TRUE(fiche);
    EXPECT_EQ(runOther("cdc_vidange"), "OK");
    fiche->commentaire = "Livrer le matin";
    EXPECT_EQ(shownBy([&] { Clients::EnregistrerFiche(*fiche, false, lue); }), Clients::MessageFicheChangee());
    EXPECT_EQ(count("SELECT COUNT(*) FROM client_cdc WHERE idclient = ? AND idcdc = 90", {idclient}), 1) << "the other's requirement kept";
    EXPECT_EQ(Clients::EnregistrerFiche(*Clients::LireFiche(idclient), false, Clients::DecisionFiche(idclient)), idclient)
        << "read again, the card saves";
}

// A trip editor opened on an empty trip, its boxes ticked; another workstation
// then loaded a line of a client with no note, and "Finaliser" archived the
// trip with the load on it, its note never made. Now the finalising reads the
// trip's loads and missing notes again under its lock and refuses.
TEST_P(WorkstationRaceTest, TripFinalisedFromAnEditorOpenedBeforeALoadIsRefused) {
    const qint32 trip = qvws::FirstTrip;
    insertRow("camion", {{"idcamion", 7}, {"nomcamion", "Huit cases"}, {"nbcases", 8}, {"capacites", ""}, {"affichercamion", "1"}});
    Execute("UPDATE planning SET idcamion = 7 WHERE idplanning = ?", {trip});
    QPointer<FrmPlanning> w = new FrmPlanning;
    ASSERT_TRUE(w->Modif(trip));
    w->ChkTraceOK->setChecked(true);
    w->ChkFactOK->setChecked(true);
    EXPECT_EQ(runOther("charge", 0), "OK");
    ui->answers.push_back(KorvaneFunctions::MsgAnswer::Yes);  // "Il manque des bons de livraison…": finalise all the same
    w->BtnFin_Click();
    ASSERT_FALSE(ui->boxes.isEmpty());
    EXPECT_EQ(ui->boxes.last().text.toStdString(),
              "Un autre poste vient d'ajouter ou de retirer un produit de ce planning. Il n'a pas été finalisé.");
    EXPECT_EQ(KorvaneData::GetStringValue("SELECT statutplanning FROM planning WHERE idplanning = ?", {}, {trip}), "0");
    delete w.data();
}

// Two trip editors listed the same line on no trip and each loaded it on its
// own trip: each held only its own trip, then the line in turn, and neither
// looked again whether the line was loaded. One line on two trips, two notes
// and two deliveries of one order. Now the load reads it under the line's lock.
TEST_P(WorkstationRaceTest, LineLoadedFromTwoTripEditorsGoesOnOneTrip) {
    const qint32 ligne = qvws::MoveLine(0);
    // The line on no trip, as both pickers list it.
    Execute("DELETE FROM commande_planning WHERE idproduit = ?", {ligne});
    Execute("UPDATE commande_produit SET statutproduit = '0' WHERE idproduit = ?", {ligne});
    const qint32 mine = qvws::FirstMoveTrip, theirs = qvws::FirstMoveTrip + 1;
    const KorvaneData::Precondition decided = Planning::DecisionCharge(mine, ligne);
    QString refus = "?";
    const QString other = interleaved("charge_autre_planning", [&] { refus = Planning::AjouterCharge(mine, ligne, 1, decided); });
    EXPECT_EQ(refus, "");
    EXPECT_EQ(other.toStdString(), ("REFUSED " + Planning::MessageLigneDejaChargee()).toStdString());
    EXPECT_EQ(count("SELECT COUNT(*) FROM commande_planning WHERE idproduit = ?", {ligne}), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM commande_planning WHERE idproduit = ? AND idplanning = ?", {ligne, theirs}), 0);
    // Loaded already, the line is refused by a load decided afterwards too, and a move keeps it on one trip.
    EXPECT_EQ(Planning::AjouterCharge(theirs, ligne, 1, Planning::DecisionCharge(theirs, ligne)), Planning::MessageLigneDejaChargee());
    const qint32 charge = count("SELECT idcommandeplanning FROM commande_planning WHERE idproduit = ?", {ligne});
    EXPECT_EQ(Planning::DeplacerCharge(charge, ligne, theirs, 1), "");
    EXPECT_EQ(count("SELECT COUNT(*) FROM commande_planning WHERE idproduit = ? AND idplanning = ?", {ligne, theirs}), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM commande_planning WHERE idproduit = ?", {ligne}), 1);
}

// The load-details dialog opened on a weighed load; another workstation's
// dialog then typed its weighed quantity as 0. Our OK, where only the loading
// order was typed, wrote the 1000 kg it had shown back over it, unseen. Now
// the save reads what the dialog showed again under the load's, the line's
// and its batches' locks, and says what changed.
TEST_P(WorkstationRaceTest, LoadDetailsSavedOverAnotherWorkstationsWeighingAreRefused) {
    const qint32 trip = qvws::FirstMoveTrip + 1, ligne = qvws::MoveLine(0);
    Execute("DELETE FROM commande_planning WHERE idproduit = ?", {ligne});
    Execute("INSERT INTO commande_planning (idproduit, idplanning, nocase, nettcase, ordrechargement, ordrelivraison) "
            "VALUES (?, ?, 1, 'N', 0, 0)",
            {ligne, trip});
    Execute("UPDATE commande_produit SET quantitepesee = 1000 WHERE idproduit = ?", {ligne});
    const qint32 charge = count("SELECT idcommandeplanning FROM commande_planning WHERE idproduit = ?", {ligne});
    for (const bool stock : {false, true}) {
        SCOPED_TRACE(stock ? "OK + stock" : "OK");
        Execute("UPDATE commande_produit SET quantitepesee = 1000 WHERE idproduit = ?", {ligne});
        QPointer<FrmPlanningDetails> d = new FrmPlanningDetails;
        ASSERT_TRUE(d->SetIDCommandePlanning(charge));
        ASSERT_EQ(d->TxtQuantitePesee->text(), "1000");
        d->TxtOrdreChargement->setText("2");
        EXPECT_EQ(runOther("pesee_nulle"), "OK");
        const qsizetype before = ui->boxes.size();
        stock ? d->BtnOKStock_Click() : d->BtnOK_Click();
        ASSERT_EQ(ui->boxes.size(), before + 1) << "one box";
        EXPECT_EQ(ui->boxes.last().text.toStdString(),
                  "Un autre poste vient de changer la quantité pesée de ce produit. Les détails n'ont pas été enregistrés.");
        EXPECT_EQ(ui->boxes.last().icon, KorvaneFunctions::MsgIcon::Information);
        EXPECT_EQ(count("SELECT quantitepesee FROM commande_produit WHERE idproduit = ?", {ligne}), 0) << "the other's kept";
        EXPECT_EQ(count("SELECT ordrechargement FROM commande_planning WHERE idcommandeplanning = ?", {charge}), 0) << "nothing written";
        delete d.data();
    }
    // Opened again, it shows the other's 0 and saves.
    QPointer<FrmPlanningDetails> d = new FrmPlanningDetails;
    ASSERT_TRUE(d->SetIDCommandePlanning(charge));
    d->TxtOrdreChargement->setText("2");
    const qsizetype before = ui->boxes.size();
    d->BtnOK_Click();
    EXPECT_EQ(ui->boxes.size(), before);
    EXPECT_EQ(count("SELECT ordrechargement FROM commande_planning WHERE idcommandeplanning = ?", {charge}), 2);
    delete d.data();
}

// An order line's save with the accounts its allocation dialog kept (here the
// exchange and the bonus, its contract not offered) while the load-details
// dialog weighs a sibling line whose contract and exchange were kept unweighed.
// The save found its line's pending contracts by a locking read joined to the
// operations, which on MariaDB locked every contract it scanned, the sibling's
// included, while holding the exchange: the two deadlocked, and after three
// tries one was refused ("Un autre poste modifie les mêmes données…"). Now
// each locks only its own accounts, by key, in one order: the dialog waits.
TEST_P(WorkstationRaceTest, AllocationMeetsASiblingsLoadDetailsWithoutDeadlock) {
    App::app::Wire();  // the line's quantities the draws read, as the program has them
    const qint32 ligne = qvws::AllocLine(0, 0), soeur = qvws::AllocLine(0, 1);
    const QDateTime now = KorvaneFunctions::SysClock().now();
    Orders::EnregistrerOperations(soeur, {{"Contrat", 1}, {"Echange", 1}}, now);
    ASSERT_EQ(count("SELECT COUNT(*) FROM contrat_op WHERE idproduit = ? AND quantiteop = 0", {soeur}), 1);
    QString shown;
    // Workstation 3 types the sibling's weighed quantity in its load details,
    // once our save holds the line, the exchange and the bonus.
    const QString other = interleavedAt(1, "allocation", [&] {
        KorvaneData::RetryOnConflict([&](int) {
            KorvaneData::Transaction t;
            Orders::EnregistrerOperations(ligne, {{"Echange", 1}, {"Boni", 1}}, now);
            Clients::CalculerOp(ligne, 1000);
            t.Commit();
        });
    }, shown, 3);
    EXPECT_EQ(shown, "");
    EXPECT_TRUE(other.startsWith("OK")) << other.toStdString();
    EXPECT_EQ(count("SELECT quantitepesee FROM commande_produit WHERE idproduit = ?", {soeur}), 303);
    // Both drew: no operation left waiting at 0 kg.
    for (const char* p : {"contrat", "echange", "boni"})
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM %1_op WHERE idproduit IN (?, ?) AND quantiteop = 0").arg(p), {ligne, soeur}), 0) << p;
    EXPECT_GT(count("SELECT COUNT(*) FROM echange_op WHERE idproduit = ?", {ligne}), 0);
}

// Two raw-material cards showed the same value line empty, and each typed it:
// each read it empty before its transaction, then inserted under the raw
// material's lock, one after the other: the line twice, the card showing
// either. Now the insert reads the line again under the lock and refuses.
TEST_P(WorkstationRaceTest, ValueTypedOnTwoCardsIsStoredOnce) {
    insertRow("val", {{"idval", 1}, {"nomval", "Protéines"}, {"catval", "1"}});
    RawMaterials::ChangementVal mine = RawMaterials::ChangementVal::Aucun;
    const QString other = interleaved("valeur_mp", [&] { mine = RawMaterials::ChangerValeur(qvws::CardMp, QString(), 1, "13", nullptr); });
    EXPECT_EQ(mine, RawMaterials::ChangementVal::Ajoutee);
    EXPECT_EQ(other.toStdString(), ("REFUSED " + RawMaterials::MessageValeurSaisieAilleurs()).toStdString());
    EXPECT_EQ(count("SELECT COUNT(*) FROM mp_val WHERE idmp = ? AND idval = 1", {qvws::CardMp}), 1);
    EXPECT_EQ(KorvaneData::GetStringValue("SELECT quantiteval FROM mp_val WHERE idmp = ? AND idval = 1", QString(), {qvws::CardMp}), "13");
}

QV_SERVER_TEST_SUITE(WorkstationRaceTest);

class RawMaterialNumberTest : public qvtest::DbTest {};

// The lowest free number was taken before the name was typed; another
// workstation gave it meanwhile. The insert failed with an SQL error box and
// the raw material was lost; now it takes the next free number.
TEST_P(RawMaterialNumberTest, NumberTakenMeanwhileGivesTheNextFreeOne) {
    const qint32 idmp = RawMaterials::ProchainIDMP();
    insertRow("mp", {{"idmp", idmp}, {"nommp", "Pris par un autre poste"}});
    EXPECT_TRUE(RawMaterials::AjouterMP(idmp, "Orge"));
    EXPECT_TRUE(ui->boxes.isEmpty());
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM mp WHERE nommp = 'Orge' AND idmp > ?", {idmp}), 1);
}

QV_DB_TEST_SUITE(RawMaterialNumberTest);

}  // namespace
