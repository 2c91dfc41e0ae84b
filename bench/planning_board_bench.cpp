// Planning board benchmark on a generated mill: one refill of the board
// (Lister) on each tab, with 2,000 open order lines on top of the mill's
// history (400 orders of five lines, some pre-planned, some planned, some
// with batches), loads of the planned lines on 30 open trips (one of them
// carrying 120) with their delivery notes to invoice, in milliseconds and
// statements sent to the engine; then the trip window on the trip with the
// most loads. What the benchmark adds goes to a copy of the mill (SQLite) or
// to one transaction rolled back at the end (servers): the mill stays as it is.
//
//   ./build/bench/planning_board_bench [--scale 0.1] [--seed 42] <target>
//
// An empty target is filled with make-mill's mill first.
#include "HeadlessRun.h"
#include "MakeMill.h"
#include "data/Connection.h"
#include "data/DateTexts.h"
#include "data/SqlRunner.h"
#include "planning/FrmPlanning.h"
#include "planning/FrmPlannings.h"
#include "planning/PlanningGridModel.h"
#include "planning/PlanningsCommandeFrame.h"
#include "planning/PlanningsFabFrame.h"
#include "planning/PlanningsFabStockFrame.h"
#include "planning/PlanningsFactureFrame.h"
#include "planning/PlanningsLivraisonFrame.h"
#include "planning/PlanningsToleranceFrame.h"
#include "shelldb/CtlListe.h"
#include "base/Platform.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTabBar>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>

namespace {

using KorvaneData::Execute;
using KorvaneData::GetCount;

// Multi-row inserts of the open orders, their lines, pre-plannings, a trip
// and batch allocations.
void addOpenLines(int lines) {
    const qint32 idcommande0 = GetCount("SELECT MAX(idcommande) FROM commande") + 1;
    const qint32 idproduit0 = GetCount("SELECT MAX(idproduit) FROM commande_produit") + 1;
    const qint32 clients = std::max(1, GetCount("SELECT COUNT(*) FROM client"));
    const qint32 idclient0 = GetCount("SELECT MIN(idclient) FROM client");
    const QDateTime now = KorvaneFunctions::SysClock().now();
    const int orders = lines / 5;
    for (int start = 0; start < orders; start += 200) {
        QStringList rows;
        QVariantList p;
        for (int i = start; i < std::min(orders, start + 200); ++i) {
            rows << "(?, ?, ?, ?, ?, ?, '0')";
            p << idcommande0 + i << idclient0 + (i * 7) % clients << KorvaneData::DateToStr(now.addDays(-3), 12)
              << KorvaneData::DateToStr(now.addDays(i % 9), 12) << (i % 3 ? QString() : KorvaneData::DateToStr(now.addDays(i % 9 + 2), 12))
              << QStringLiteral("Livrer le matin");
        }
        Execute("INSERT INTO commande (idcommande, idclient, datecommande, datesouhaitee, datelimite, commentairecommande, statutcommande) VALUES " +
                    rows.join(", "),
                p);
    }
    for (int start = 0; start < lines; start += 500) {
        QStringList rows;
        QVariantList p;
        for (int i = start; i < std::min(lines, start + 500); ++i) {
            rows << "(?, ?, ?, ?, ?, 0, '', ?, '', ?, ?)";
            // Most lines on no trip; one in ten planned; transfer lines to depot 12.
            p << idproduit0 + i << idcommande0 + i / 5 << QStringLiteral("Formule %1").arg(i % 37) << 1000 * (1 + i % 12)
              << (i % 4 == 0 ? 25 : 0) << (i % 10 == 9 ? QStringLiteral("1") : QStringLiteral("0")) << (i % 2 ? 11 : 12)
              << (i % 50 == 0 ? QVariant(12) : QVariant());
        }
        Execute("INSERT INTO commande_produit (idproduit, idcommande, nomproduit, quantitecommandee, quantitesac, quantitepesee, "
                "silolivraison, statutproduit, statutenvoi, iddepot, iddepotdest) VALUES " +
                    rows.join(", "),
                p);
    }
    const qint32 idpp0 = GetCount("SELECT MAX(idpreplanning) FROM preplanning") + 1;
    for (int k = 0; k < 8; ++k)
        Execute("INSERT INTO preplanning (idpreplanning, nompreplanning, datepreplanning, iddepot) VALUES (?, ?, ?, ?)",
                {idpp0 + k, QStringLiteral("Tournée %1").arg(k), KorvaneData::DateToStr(now.addDays(k), 10), k % 2 ? 11 : 12});
    for (int i = 0; i < 80; ++i)
        Execute("INSERT INTO preplanning_produit (idpreplanning, idproduit) VALUES (?, ?)", {idpp0 + i % 8, idproduit0 + 3 + i * 20});
    const qint32 idfab0 = GetCount("SELECT MAX(idfab) FROM fab") + 1;
    for (int i = 0; i < 100; ++i) {
        Execute("INSERT INTO fab (idfab, nomfab, dateheurefab, quantitefab, quantitedest, nomtechnicien, siloattente, conforme, iddepot, numof, numlot) "
                "VALUES (?, 'Formule', ?, 12000, 4000, '', '', ?, 11, '', '')",
                {idfab0 + i, KorvaneData::DateToStr(now.addSecs(-3600 * i), 12), i % 4 ? QStringLiteral("1") : QStringLiteral("2")});
        Execute("INSERT INTO commande_fab (idproduit, idfab, quantite) VALUES (?, ?, 4000)", {idproduit0 + i * 19, idfab0 + i});
    }
}

// Open trips carrying the planned open lines that are on no trip yet (those
// addOpenLines adds), as the trip editor leaves them: the first trip takes
// 120 loads, the others share the rest; each client of a trip has its
// delivery note, not invoiced yet.
void addOpenTrips() {
    // ListFromReq gives one empty text for no row: a mill whose planned lines are all on trips.
    QList<QVariant> planned;
    for (const QVariant& v : KorvaneData::ListFromReq(
             "SELECT cp.idproduit FROM commande_produit cp WHERE cp.statutproduit = '1' AND NOT EXISTS "
             "(SELECT 1 FROM commande_planning cpl WHERE cpl.idproduit = cp.idproduit) ORDER BY cp.idproduit"))
        if (!v.toString().isEmpty()) planned << v;
    if (planned.isEmpty()) return;
    // Trucks with compartments, each load in one its truck has.
    QList<std::pair<QVariant, int>> camions;
    for (KorvaneData::RecordSet rs = KorvaneData::OpenReq("SELECT idcamion, nbcases FROM camion WHERE nbcases > 0 ORDER BY idcamion"); !rs.Eof(); rs.MoveNext())
        camions.append({rs.Field(0), rs.Field(1).toInt()});
    const qint32 idplanning0 = GetCount("SELECT MAX(idplanning) FROM planning") + 1;
    const qint32 idcpl0 = GetCount("SELECT MAX(idcommandeplanning) FROM commande_planning") + 1;
    const qint32 idbl0 = GetCount("SELECT MAX(idbl) FROM bl") + 1;
    const QDateTime now = KorvaneFunctions::SysClock().now();
    constexpr int trips = 30;
    for (int k = 0; k < trips; ++k)
        Execute("INSERT INTO planning (idplanning, idcamion, nomchauffeur, dateheureplanning, statutplanning, statutenvoiplanning, iddepot, "
                "statuttrace, statutfact, statutvidange) VALUES (?, ?, ?, ?, ?, '0', ?, '0', '0', '0')",
                {idplanning0 + k, camions.isEmpty() ? QVariant(0) : camions.at(k % camions.size()).first, QStringLiteral("Chauffeur %1").arg(k % 7),
                 KorvaneData::DateToStr(now.addSecs(3600 * (k - 5)), 12), k % 3 ? QStringLiteral("0") : QStringLiteral("1"), k % 2 ? 11 : 12});
    for (int start = 0; start < planned.size(); start += 200) {
        QStringList rows;
        QVariantList p;
        for (int j = start; j < std::min<int>(int(planned.size()), start + 200); ++j) {
            rows << "(?, ?, ?, ?, 'N', ?, ?)";
            const int trip = j < 120 ? 0 : 1 + j % (trips - 1);
            const int cases = camions.isEmpty() ? 1 : camions.at(trip % camions.size()).second;
            p << idcpl0 + j << idplanning0 + trip << planned.at(j) << 1 + j % cases << j << j;
        }
        Execute("INSERT INTO commande_planning (idcommandeplanning, idplanning, idproduit, nocase, nettcase, ordrechargement, ordrelivraison) "
                "VALUES " + rows.join(", "),
                p);
    }
    KorvaneData::RecordSet rs = KorvaneData::OpenReq(QStringLiteral(
        "SELECT DISTINCT cpl.idplanning, c.idclient FROM commande_planning cpl JOIN commande_produit cp ON cp.idproduit = cpl.idproduit "
        "JOIN commande c ON c.idcommande = cp.idcommande WHERE cpl.idplanning >= ? ORDER BY cpl.idplanning, c.idclient"),
        {idplanning0});
    int n = 0;
    for (; !rs.Eof(); rs.MoveNext(), ++n)
        Execute("INSERT INTO bl (idbl, idclient, idplanning, fichierbl, fichiereti, dateheurebl, facture, sms) VALUES (?, ?, ?, '', '', ?, '0', '0')",
                {idbl0 + n, rs.Field(1), rs.Field(0), KorvaneData::DateToStr(now.addSecs(-600 * n), 12)});
    KorvaneData::CloseRs(rs);
}

struct Figure {
    double avgMs = 0, maxMs = 0, statements = 0;
    int rows = 0;
};

Figure measure(FrmPlannings& board, QTreeWidget* list, int times) {
    Figure f;
    double total = 0;
    const qint64 before = KorvaneData::StatementCount;
    for (int i = 0; i < times; ++i) {
        QElapsedTimer t;
        t.start();
        board.Lister();
        const double ms = double(t.nsecsElapsed()) / 1e6;
        total += ms;
        f.maxMs = std::max(f.maxMs, ms);
    }
    f.avgMs = total / times;
    f.statements = double(KorvaneData::StatementCount - before) / times;
    f.rows = list->topLevelItemCount();
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qvbench::HeadlessRun headless;

    const qvbench::MillArgs args = qvbench::ParseMillArgs(app.arguments().mid(1));
    if (args.target.isEmpty()) {
        std::fprintf(stderr, "usage: planning_board_bench [--scale 0.1] [--seed 42] <target>\n");
        return 2;
    }
    if (!qvbench::OpenMill("planning_board_bench", args)) return 1;
    const qvbench::MillScratch scratch;
    if (!scratch.ok()) return 1;
    if (GetCount("SELECT COUNT(*) FROM commande_produit WHERE statutproduit IN ('0', '1')") < 2000) addOpenLines(2000);
    const char* openTrips = "SELECT COUNT(*) FROM planning WHERE statutplanning <> '2' AND idplanning IN (SELECT idplanning FROM commande_planning)";
    // Whatever trips the mill has, the planned lines added above go on trips of their own.
    addOpenTrips();
    std::printf("engine: %s; what the benchmark adds goes to %s\n", qPrintable(KorvaneData::DBType), scratch.describe());
    const qint32 busiest = GetCount("SELECT cpl.idplanning FROM commande_planning cpl JOIN planning p ON p.idplanning = cpl.idplanning "
                                    "WHERE p.statutplanning <> '2' GROUP BY cpl.idplanning ORDER BY COUNT(*) DESC, cpl.idplanning LIMIT 1");
    std::printf("open order lines: %d, batches: %d, trips: %d (open with loads: %d; trip %d has %d loads), delivery notes to invoice: %d\n\n",
                GetCount("SELECT COUNT(*) FROM commande_produit WHERE statutproduit IN ('0', '1')"), GetCount("SELECT COUNT(*) FROM fab"),
                GetCount("SELECT COUNT(*) FROM planning"), GetCount(openTrips), busiest,
                GetCount("SELECT COUNT(*) FROM commande_planning WHERE idplanning = ?", {busiest}),
                GetCount("SELECT COUNT(*) FROM bl WHERE facture = '0' AND idbl <> 0"));

    qvbench::SetSiteOptions({{QStringLiteral("AfficherHorsTolerance"), QStringLiteral("1")}, {QStringLiteral("CeresActive"), QStringLiteral("1")}});
    FrmPlannings board;
    board.setAttribute(Qt::WA_DeleteOnClose, false);
    board.resize(1200, 800);
    board.show();
    QApplication::processEvents();
    struct Tab {
        const char* key;
        QTreeWidget* list;
    } tabs[] = {{"Commande", board.Commande()->LstProduits},   {"Fab", board.Fab()->LstFab},
                {"FabStock", board.FabStock()->LstProduitFabStock}, {"Livraison", board.Livraison()->LstPlannings},
                {"Facture", board.Facture()->LstFactures},          {"Tolerance", board.Tolerance()->LstTolerance}};
    for (const char* depot : {"0", "11"}) {
        board.CmbDepot->SetID(QString::fromLatin1(depot));
        std::printf("depot filter %s\n", depot);
        for (const Tab& t : tabs) {
            for (int i = 0; i < board.Btns->count(); ++i)
                if (board.Btns->tabData(i).toString() == QLatin1String(t.key)) board.Btns->setCurrentIndex(i);
            const Figure f = measure(board, t.list, 5);
            std::printf("  Lister on %-10s %6d rows %9.2f ms avg %9.2f ms max %6.1f statements\n", t.key, f.rows, f.avgMs, f.maxMs, f.statements);
        }
    }
    board.close();

    // The trip window on the trip with the most loads, as a double-click on the board opens it.
    {
        FrmPlanning trip;
        trip.setAttribute(Qt::WA_DeleteOnClose, false);
        trip.resize(1200, 800);
        const qint64 before = KorvaneData::StatementCount;
        QElapsedTimer t;
        t.start();
        trip.Modif(busiest);
        trip.show();
        QApplication::processEvents();
        std::printf("\ntrip window on trip %d: %d rows %9.2f ms %6lld statements\n", busiest, trip.Grid->rowCount(),
                    double(t.nsecsElapsed()) / 1e6, static_cast<long long>(KorvaneData::StatementCount - before));
        trip.close();
    }
    return 0;
}
