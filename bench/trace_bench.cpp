// Traceability benchmark on a generated mill: the walks a user makes in the
// explorer, each step timed with the statements it sent per node it added.
//   - upstream from a delivery note, every step applied to the whole level:
//     its order lines, their batches, the batch lines, the stock series they
//     drew on, the receipts that fed those series;
//   - downstream recall from a receipt: its series, the batches that drew on
//     them, the order lines of those batches, their clients;
//   - the largest client's order lines, all of them grouped by product.
// Goal: each step under 1 s and at most 3 statements per node.
//
//   ./build/bench/trace_bench [--scale 0.1] [--seed 42] <target>
//
// An empty target is filled with make-mill's mill first.
#include "HeadlessRun.h"
#include "MakeMill.h"
#include "data/Connection.h"
#include "data/SqlRunner.h"
#include "trace/TraceExplorer.h"

#include <QApplication>
#include <QElapsedTimer>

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
    const qint64 statements = qv::StatementCount;
    QElapsedTimer t;
    t.start();
    x.Follow(from, wholeLevel);
    const double ms = double(t.nsecsElapsed()) / 1e6;
    const qint64 sent = qv::StatementCount - statements;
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
    const qint64 statements = qv::StatementCount;
    QElapsedTimer t;
    t.start();
    x.Search(QString::fromLatin1(kind), QStringLiteral("id"), false);
    std::printf("  %-52s %6d nodes %9.1f ms %6lld statements\n", qPrintable(QStringLiteral("search %1 %2").arg(kind).arg(id)),
                x.tree.count(), double(t.nsecsElapsed()) / 1e6, static_cast<long long>(qv::StatementCount - statements));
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

    // A delivery note of the last year, and the client with the most orders.
    const qint32 bl = GetCount("SELECT MAX(idbl) FROM bl") * 9 / 10;
    const qint32 client = GetCount("SELECT idclient FROM commande GROUP BY idclient ORDER BY COUNT(*) DESC LIMIT 1");
    const qint32 entree = GetCount("SELECT MAX(idstockentree) FROM stock_entree") * 9 / 10;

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
    std::printf("\nlargest client %d:\n", client);
    {
        TraceExplorer x;
        root(x, "client", client);
        step(x, "client -> order lines (produitstout, capped)", 1, "produitstout", false);
        step(x, "client -> order lines by product (produitsformule)", 1, "produitsformule", false);
        std::printf("  (all %d order lines of the client under their product groups)\n", x.tree.count() - 1);
    }
    KorvaneData::Disconnect();
    std::printf("\n%s\n", worst ? "SOME STEPS OVER THE GOAL" : "every step within the goal");
    return worst ? 1 : 0;
}
