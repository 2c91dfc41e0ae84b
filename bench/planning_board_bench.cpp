// Planning board benchmark on a generated mill: one refill of the board
// (Lister) on each tab, with 2,000 open order lines on top of the mill's
// history (400 orders of five lines, some pre-planned, some planned, some
// with batches), in milliseconds and statements sent to the engine.
//
//   ./build/bench/planning_board_bench [--scale 0.1] [--seed 42] <target>
//
// An empty target is filled with make-mill's mill first.
#include "HeadlessRun.h"
#include "MakeMill.h"
#include "data/Connection.h"
#include "data/DateTexts.h"
#include "data/SqlRunner.h"
#include "planning/FrmPlannings.h"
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
    const QDateTime now = qv::SysClock().now();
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

struct Figure {
    double avgMs = 0, maxMs = 0, statements = 0;
    int rows = 0;
};

Figure measure(FrmPlannings& board, QTreeWidget* list, int times) {
    Figure f;
    double total = 0;
    const qint64 before = qv::StatementCount;
    for (int i = 0; i < times; ++i) {
        QElapsedTimer t;
        t.start();
        board.Lister();
        const double ms = double(t.nsecsElapsed()) / 1e6;
        total += ms;
        f.maxMs = std::max(f.maxMs, ms);
    }
    f.avgMs = total / times;
    f.statements = double(qv::StatementCount - before) / times;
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
    if (GetCount("SELECT COUNT(*) FROM commande_produit WHERE statutproduit IN ('0', '1')") < 2000) addOpenLines(2000);
    std::printf("engine: %s\n", qPrintable(KorvaneData::DBType));
    std::printf("open order lines: %d, batches: %d, trips: %d\n\n",
                GetCount("SELECT COUNT(*) FROM commande_produit WHERE statutproduit IN ('0', '1')"), GetCount("SELECT COUNT(*) FROM fab"),
                GetCount("SELECT COUNT(*) FROM planning"));

    Execute("UPDATE parametre SET valeurparam = '1' WHERE nomparam IN ('AfficherHorsTolerance', 'CeresActive')");
    FrmPlannings board;
    board.setAttribute(Qt::WA_DeleteOnClose, false);
    board.resize(1200, 800);
    board.show();
    QApplication::processEvents();
    struct Tab {
        const char* key;
        QTreeWidget* list;
    } tabs[] = {{"Commande", board.LstProduits}, {"Fab", board.LstFab},           {"FabStock", board.LstProduitFabStock},
                {"Livraison", board.LstPlannings}, {"Facture", board.LstFactures}, {"Tolerance", board.LstTolerance}};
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
    KorvaneData::Disconnect();
    return 0;
}
