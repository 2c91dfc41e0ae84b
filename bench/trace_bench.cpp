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
//   - the same client and series in the explorer window, the tree drawn,
//     with the options a new workstation starts with ("Développer" ticked),
//     the heaviest a user can tick, and none; then a step from a node deep
//     in that tree. Each step gives the items it drew and the memory at its
//     peak.
// Goal: each step under 1 s and at most 3 statements per node, at most 50
// statements for opening one group or a step in the window.
//
//   ./build/bench/trace_bench [--scale 0.1] [--seed 42] <target>
//
// An empty target is filled with make-mill's mill first.
#include "HeadlessRun.h"
#include "MakeMill.h"
#include "Memory.h"
#include "base/SettingsStore.h"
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

// The options of the explorer as a workstation keeps them: those a new
// workstation gets at its first start ("Développer" ticked), and the heaviest
// a user can choose (every link applied to the whole level as well).
struct Options {
    const char* name;
    const char* develop;
    const char* applyLevel;
};
const Options kNewWorkstation{"new workstation (Développer ticked)", "1", "0"};
const Options kHeaviest{"heaviest (Développer and the whole level ticked)", "1", "1"};
const Options kUnticked{"nothing ticked", "0", "0"};

// A step in the explorer window: the search, a click on a node, the link
// double-clicked in the follow-up list, the tree drawn. Items drawn: those
// the view was given during the step (a whole tree redrawn counts in full).
void windowSteps(const Options& options, const char* kind, qint32 id, const char* link, const char* next) {
    KorvaneFunctions::SaveSetting("Trace", "Develop", options.develop);
    KorvaneFunctions::SaveSetting("Trace", "ApplyLevel", options.applyLevel);
    KorvaneFunctions::SaveSetting("Trace", "SelectPeriod", "0");
    qvbench::ResetPeakMemory();
    const double startMb = qvbench::ResidentMb();
    double peakMb = startMb;
    {
        FrmTrace w;
        w.setAttribute(Qt::WA_DeleteOnClose, false);
        w.resize(1200, 800);
        w.show();
        QApplication::processEvents();
        qint64 drawn = 0;
        const std::function<qint64(const QModelIndex&)> subtree = [&](const QModelIndex& i) {
            qint64 n = 1;
            for (int r = 0; r < w.TvwRecherche->model()->rowCount(i); ++r) n += subtree(w.TvwRecherche->model()->index(r, 0, i));
            return n;
        };
        QObject::connect(w.TvwRecherche->model(), &QAbstractItemModel::rowsInserted, [&](const QModelIndex& parent, int first, int last) {
            for (int r = first; r <= last; ++r) drawn += subtree(w.TvwRecherche->model()->index(r, 0, parent));
        });
        const auto run = [&](const QString& what, const std::function<void()>& action) {
            const qint64 statements = KorvaneData::StatementCount;
            drawn = 0;
            qvbench::ResetPeakMemory();
            QElapsedTimer t;
            t.start();
            action();
            QApplication::processEvents();
            w.TvwRecherche->viewport()->repaint();
            const double ms = double(t.nsecsElapsed()) / 1e6;
            const double mb = qvbench::ResidentMb(true);
            peakMb = std::max(peakMb, mb);
            const qint64 sent = KorvaneData::StatementCount - statements;
            const bool ok = ms < 1000 && sent <= 50;
            if (!ok) ++worst;
            std::printf("  %-52s %6d nodes %6lld drawn %9.1f ms %6lld statements %7.1f MB %s\n", qPrintable(what), w.explorer.tree.count(),
                        static_cast<long long>(drawn), ms, static_cast<long long>(sent), mb, ok ? "" : "  << over the goal");
        };
        const auto follow = [&](int node, const char* key) {
            w.TvwRecherche->setCurrentItem(w.itemOf(node));
            w.TvwRecherche_NodeClick(w.itemOf(node));
            for (int i = 0; i < w.LstRecherche->topLevelItemCount(); ++i)
                if (w.LstRecherche->topLevelItem(i)->data(0, Qt::UserRole + 1).toString() == QLatin1String(key))
                    w.LstRecherche->setCurrentItem(w.LstRecherche->topLevelItem(i));
            w.LstRecherche_DblClick();
        };
        run(QStringLiteral("search %1 %2").arg(kind).arg(id), [&] { w.DefRecherche(kind, "id", QString::number(id)); });
        const int root = w.explorer.tree.findKey(QStringLiteral("$ROOT"));
        if (root == -1) {
            std::printf("  window: nothing found\n");
            ++worst;
            return;
        }
        run(QStringLiteral("%1 drawn").arg(link), [&] { follow(root, link); });
        const int group = largestGroup(w.explorer, root);
        if (group != -1 && !w.explorer.tree.node(group).pending.isEmpty())
            run(QStringLiteral("largest group opened (%1 lines)").arg(w.explorer.tree.node(group).pending.size()),
                [&] { w.TvwRecherche->expandItem(w.itemOf(group)); });
        // A step on a node deep in the tree: what it adds, whatever the tree holds.
        int deep = -1;
        for (int n : w.explorer.tree.collection())
            if (w.explorer.tree.level(n) > 1 && !w.explorer.tree.node(n).tag.isEmpty()) deep = n;
        if (deep != -1) run(QStringLiteral("then %1 from the last node").arg(next), [&] { follow(deep, next); });
        if (deep != -1) run(QStringLiteral("then %1 again").arg(next), [&] { follow(deep, next); });
        w.close();
    }
    std::printf("  %-52s %7.1f MB at the peak, %7.1f MB before the window\n", "window memory", peakMb, startMb);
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
    for (const bool develop : {false, true}) {
        TraceExplorer x;
        x.develop = develop;
        root(x, "client", client);
        step(x, "client -> order lines (produitstout, capped)", 1, "produitstout", false);
        step(x, develop ? "client -> lines by product (produitsformule), Développer" : "client -> lines by product (produitsformule)", 1,
             "produitsformule", false);
        const int rootNode = x.tree.roots().first();
        int lines = 0;
        for (int g : x.tree.node(rootNode).children) lines += int(x.tree.node(g).pending.size() + x.tree.node(g).children.size());
        std::printf("  (%d product groups holding the client's %d order lines%s)\n", int(x.tree.node(rootNode).children.size()), lines,
                    develop ? ", all read" : ", read when opened");
        const int group = largestGroup(x, rootNode);
        if (group != -1 && !x.tree.node(group).pending.isEmpty())
            expand(x, qPrintable(QStringLiteral("largest group opened (%1)").arg(x.tree.node(group).text.left(30))), group);
    }
    for (const Options& o : {kNewWorkstation, kHeaviest, kUnticked}) {
        std::printf("\nin the explorer window, drawn, options of %s:\n", o.name);
        windowSteps(o, "client", client, "produitsformule", "client");
        windowSteps(o, "stock_serie", serie, "fabtout", "produitstout");
    }
    KorvaneData::Disconnect();
    std::printf("\n%s\n", worst ? "SOME STEPS OVER THE GOAL" : "every step within the goal");
    return worst ? 1 : 0;
}
