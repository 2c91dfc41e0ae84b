// Traceability benchmark on a generated mill: the walks a user makes in the
// explorer, each step timed with the statements it sent per node it added.
//   - upstream from a delivery note, every step applied to the whole level:
//     its order lines, their batches, the batch lines, the stock series they
//     drew on, the receipts that fed those series;
//   - downstream recall from a receipt: its series, the batches that drew on
//     them, the order lines of those batches, their clients;
//   - the busiest stock series (most operations) to its batches, and those
//     batches to their order lines;
//   - the largest client's order lines (most lines), grouped by product, and
//     its largest product group opened;
//   - the same client and series in the explorer window, the tree drawn.
// Goal: each step under 1 s and at most 3 statements per node, at most 50
// statements for opening one group.
//
//   ./build/bench/trace_bench [--scale 0.1] [--seed 42] <target>
//
// An empty target is filled with make-mill's mill first.
#include "HeadlessRun.h"
#include "MakeMill.h"
#include "base/AppState.h"
#include "data/Connection.h"
#include "data/SqlRunner.h"
#include "FakeServices.h"
#include "trace/FrmTrace.h"
#include "trace/TraceExplorer.h"
#include "trace/TraceHandOvers.h"
#include "trace/TraceWindows.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTreeWidget>

#include <cstdio>

namespace {

using KorvaneData::GetCount;
using Trace::TraceExplorer;

int worst = 0;  // steps over the goal

// Follows a link from the first node of the given level, on that node or on
// the whole level; prints the figures of the step.
void step(TraceExplorer& x, const char* what, int level, const char* link, bool wholeLevel) {
    int from = -1;
    for (int n : x.tree.collection())
        if (x.tree.level(n) == level && !x.tree.node(n).tag.isEmpty()) {
            from = n;
            break;
        }
    if (from == -1) {
        std::printf("  %-52s no node at level %d\n", what, level);
        ++worst;
        return;
    }
    x.currentLink = QString::fromLatin1(link);
    const qint64 statements = KorvaneData::StatementCount;
    QElapsedTimer t;
    t.start();
    x.Follow(from, wholeLevel);
    const double ms = double(t.nsecsElapsed()) / 1e6;
    const qint64 sent = KorvaneData::StatementCount - statements;
    int added = 0;
    for (int n : x.tree.collection())
        if (x.tree.level(n) > level) ++added;  // the walk steps on the deepest level: all below is new
    const double perNode = added ? double(sent) / added : double(sent);
    const bool ok = ms < 1000 && perNode <= 3;
    if (!ok) ++worst;
    std::printf("  %-52s %6d nodes %9.1f ms %6lld statements %5.2f per node %s\n", what, added, ms, static_cast<long long>(sent),
                perNode, ok ? "" : "  << over the goal");
}

// A search as the window runs it: the one record as the root.
void root(TraceExplorer& x, const char* kind, qint32 id) {
    x.searchText = QString::number(id);
    const qint64 statements = KorvaneData::StatementCount;
    QElapsedTimer t;
    t.start();
    x.Search(QString::fromLatin1(kind), QStringLiteral("id"), false);
    std::printf("  %-52s %6d nodes %9.1f ms %6lld statements\n", qPrintable(QStringLiteral("search %1 %2").arg(kind).arg(id)),
                x.tree.count(), double(t.nsecsElapsed()) / 1e6, static_cast<long long>(KorvaneData::StatementCount - statements));
}

// Opens the node as the user does: its rows read and drawn.
void expand(TraceExplorer& x, const char* what, int node) {
    const qint64 statements = KorvaneData::StatementCount;
    const int before = x.tree.count();
    QElapsedTimer t;
    t.start();
    x.Expand(node);
    const double ms = double(t.nsecsElapsed()) / 1e6;
    const qint64 sent = KorvaneData::StatementCount - statements;
    const int added = x.tree.count() - before;
    const bool ok = ms < 1000 && sent <= 50;
    if (!ok) ++worst;
    std::printf("  %-52s %6d nodes %9.1f ms %6lld statements %5.2f per node %s\n", what, added, ms, static_cast<long long>(sent),
                added ? double(sent) / added : double(sent), ok ? "" : "  << over the goal");
}

// The largest unread group under node.
int largestGroup(const TraceExplorer& x, int node) {
    int best = -1;
    for (int c : x.tree.node(node).children)
        if (best == -1 || x.tree.node(c).pending.size() > x.tree.node(best).pending.size()) best = c;
    return best;
}

// A step in the explorer window: the search, a click on the root, the link
// double-clicked in the follow-up list, the tree drawn.
struct WindowStep {
    double ms = 0;
    qint64 statements = 0;
    int items = 0;
};
int countItems(QTreeWidgetItem* item) {
    int n = 1;
    for (int i = 0; i < item->childCount(); ++i) n += countItems(item->child(i));
    return n;
}
int countItems(QTreeWidget* tree) {
    int n = 0;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) n += countItems(tree->topLevelItem(i));
    return n;
}
void windowSteps(const char* kind, qint32 id, const char* link) {
    FrmTrace w;
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.resize(1200, 800);
    w.show();
    QApplication::processEvents();
    const auto run = [&](const QString& what, const std::function<void()>& action, int goalStatements) {
        const qint64 statements = KorvaneData::StatementCount;
        QElapsedTimer t;
        t.start();
        action();
        QApplication::processEvents();
        const double ms = double(t.nsecsElapsed()) / 1e6;
        const qint64 sent = KorvaneData::StatementCount - statements;
        const int items = countItems(w.TvwRecherche);
        // A step: at most 3 per node drawn; an opening or a search: at most 50.
        const bool ok = ms < 1000 && sent <= (goalStatements < 0 ? 3 * std::max(1, items) : goalStatements);
        if (!ok) ++worst;
        std::printf("  %-52s %6d items %9.1f ms %6lld statements %s\n", qPrintable(what), items, ms,
                    static_cast<long long>(sent), ok ? "" : "  << over the goal");
    };
    run(QStringLiteral("window: search %1 %2").arg(kind).arg(id), [&] { w.DefRecherche(kind, "id", QString::number(id)); }, 50);
    QTreeWidgetItem* root = w.TvwRecherche->topLevelItem(0);
    if (!root) {
        std::printf("  window: nothing found\n");
        ++worst;
        return;
    }
    w.TvwRecherche->setCurrentItem(root);
    w.TvwRecherche_NodeClick(root);
    run(QStringLiteral("window: %1 drawn").arg(link), [&] {
        for (int i = 0; i < w.LstRecherche->topLevelItemCount(); ++i)
            if (w.LstRecherche->topLevelItem(i)->data(0, Qt::UserRole + 1).toString() == QLatin1String(link))
                w.LstRecherche->setCurrentItem(w.LstRecherche->topLevelItem(i));
        w.LstRecherche_DblClick();
    }, -1);
    root = w.TvwRecherche->topLevelItem(0);
    const int group = largestGroup(w.explorer, w.nodeOf(root));
    if (group != -1 && !w.explorer.tree.node(group).pending.isEmpty())
        run(QStringLiteral("window: largest group opened (%1 lines)").arg(w.explorer.tree.node(group).pending.size()),
            [&] { w.TvwRecherche->expandItem(w.itemOf(group)); }, 50);
    w.close();
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qvbench::HeadlessRun headless;

    const qvbench::MillArgs args = qvbench::ParseMillArgs(app.arguments().mid(1));
    if (args.target.isEmpty()) {
        std::fprintf(stderr, "usage: trace_bench [--scale 0.1] [--seed 42] <target>\n");
        return 2;
    }
    if (!qvbench::OpenMill("trace_bench", args)) return 1;
    std::printf("engine: %s; %d batches, %d delivery notes, %d stock operations\n\n", qPrintable(KorvaneData::DBType),
                GetCount("SELECT COUNT(*) FROM fab"), GetCount("SELECT COUNT(*) FROM bl"), GetCount("SELECT COUNT(*) FROM stock_op"));

    // A delivery note of the last year, the client with the most order lines
    // and the series with the most operations.
    const qint32 bl = GetCount("SELECT MAX(idbl) FROM bl") * 9 / 10;
    const qint32 client = GetCount("SELECT commande.idclient FROM commande_produit INNER JOIN commande ON commande_produit.idcommande = "
                                   "commande.idcommande GROUP BY commande.idclient ORDER BY COUNT(*) DESC, commande.idclient LIMIT 1");
    const qint32 entree = GetCount("SELECT MAX(idstockentree) FROM stock_entree") * 9 / 10;
    const qint32 serie = GetCount("SELECT idstockserie FROM stock_op GROUP BY idstockserie ORDER BY COUNT(*) DESC, idstockserie LIMIT 1");
    // The window reads the shipped trace.dat: the checkout's, beside build/bench/.
    KorvaneFunctions::ShippedPath = QCoreApplication::applicationDirPath() + QStringLiteral("/../../share/");

    std::printf("upstream from delivery note %d, whole levels:\n", bl);
    {
        TraceExplorer x;
        root(x, "bl", bl);
        step(x, "bl -> order lines (produitstout)", 1, "produitstout", false);
        step(x, "order lines -> batches (fabtout)", 2, "fabtout", true);
        step(x, "batches -> batch lines (fabmptout)", 3, "fabmptout", true);
        step(x, "batch lines -> stock series (stockstout)", 4, "stockstout", true);
        step(x, "stock series -> receipts (entreemp)", 5, "entreemp", true);
    }
    std::printf("\ndownstream recall from receipt %d, whole levels:\n", entree);
    {
        TraceExplorer x;
        root(x, "stock_entree", entree);
        step(x, "receipt -> stock series (stockstout)", 1, "stockstout", false);
        step(x, "stock series -> batches (fabtout)", 2, "fabtout", true);
        step(x, "batches -> order lines (produitstout)", 3, "produitstout", true);
        step(x, "order lines -> clients (client)", 4, "client", true);
    }
    std::printf("\nbusiest series %d (%d operations):\n", serie, GetCount("SELECT COUNT(*) FROM stock_op WHERE idstockserie = ?", {serie}));
    {
        TraceExplorer x;
        root(x, "stock_serie", serie);
        step(x, "stock series -> batches (fabtout)", 1, "fabtout", false);
        step(x, "batches -> order lines (produitstout)", 2, "produitstout", true);
        step(x, "order lines -> batches (fabtout)", 3, "fabtout", true);
    }
    std::printf("\nlargest client %d:\n", client);
    {
        TraceExplorer x;
        root(x, "client", client);
        step(x, "client -> order lines (produitstout, capped)", 1, "produitstout", false);
        step(x, "client -> order lines by product (produitsformule)", 1, "produitsformule", false);
        const int rootNode = x.tree.roots().first();
        int lines = 0;
        for (int g : x.tree.node(rootNode).children) lines += int(x.tree.node(g).pending.size());
        std::printf("  (%d product groups holding the client's %d order lines, read when opened)\n",
                    int(x.tree.node(rootNode).children.size()), lines);
        const int group = largestGroup(x, rootNode);
        if (group != -1)
            expand(x, qPrintable(QStringLiteral("largest group opened (%1)").arg(x.tree.node(group).text.left(30))), group);
    }
    std::printf("\nin the explorer window, drawn:\n");
    windowSteps("client", client, "produitsformule");
    windowSteps("stock_serie", serie, "fabtout");
    KorvaneData::Disconnect();
    std::printf("\n%s\n", worst ? "SOME STEPS OVER THE GOAL" : "every step within the goal");
    return worst ? 1 : 0;
}
