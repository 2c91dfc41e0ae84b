// Text comparison benchmark: the raw-material window's list query
// (RawMaterials::ListRows, shown and all rows) and the window itself opened
// on its list, on the raw materials of the scale-1.0 mill with their stock
// series as the mill has them, on the embedded SQLite database (its own
// collation) and on MariaDB, in the same run, and the names sorted by the
// engine without their index (every comparison through the collation). An
// empty target is given the mill first (scale 1.0, seed 42; --scale to
// change). Reads only. Prints the median of each and SQLite ÷ MariaDB; the
// goal is SQLite no slower (ratio ≤ 1). Also the card of the raw material
// with the longest current stock series, shown as a click on its row shows
// it (goal: ≤ 1 s, ≤ 50 statements), with the statements it sent; a third
// target (PostgreSQL) is measured the same way.
//
//   ./build/bench/collation_bench [--rounds 30] [--scale 1.0] sqlite:/tmp/mill.db mysql://user:pass@host:port/mill [psql://...]
#include "HeadlessRun.h"
#include "MakeMill.h"
#include "data/Connection.h"
#include "data/SqlRunner.h"
#include "rawmaterials/FrmMP.h"
#include "rawmaterials/MPCard.h"
#include "shell/CommandRegistry.h"
#include "shell/Commands.h"
#include "shell/ListUtils.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>

namespace {

double median(QList<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

struct Figures {
    double shown = 0;   // ms, raw materials shown
    double all = 0;     // ms, every raw material
    double sorted = 0;  // ms, every name sorted by the engine without the index
    double window = 0;  // ms, the raw-material window opened on its list and closed
    double busiest = 0; // ms, the card of the busiest raw material shown
};

// Opens the raw-material window as its command word does, with its list
// filled and shown, then closes it: what a user waits for.
struct Opened {
    double window = 0, busiest = 0;  // ms
    qint64 windowStatements = 0, busiestStatements = 0;
};

// The raw material whose current series has the most operations.
qint32 busiestRawMaterial() {
    return KorvaneData::GetCount("SELECT mp.idmp FROM mp JOIN stock_op ON stock_op.idstockserie = mp.idstockserie "
                                 "GROUP BY mp.idmp ORDER BY COUNT(*) DESC, mp.idmp");
}

Opened openWindow(qint32 busiest) {
    RawMaterials::InstallRawMaterialWindows();
    Opened out;
    QElapsedTimer t;
    t.start();
    qint64 before = KorvaneData::StatementCount;
    KorvaneMain::Exec(QStringLiteral("mp"));
    QApplication::processEvents();
    out.window = double(t.nsecsElapsed()) / 1e6;
    out.windowStatements = KorvaneData::StatementCount - before;
    auto* w = qobject_cast<FrmMP*>(KorvaneMain::CommandRegistry::loadedForm(QStringLiteral("FrmMP")));
    if (!w || w->LstMP->topLevelItemCount() == 0) std::fprintf(stderr, "the raw-material window shows no list\n");
    QTreeWidgetItem* row = nullptr;
    for (int i = 0; w && i < w->LstMP->topLevelItemCount(); ++i)
        if (w->LstMP->topLevelItem(i)->data(0, KorvaneMain::KeyRole).toString() == QStringLiteral("MP") + QString::number(busiest))
            row = w->LstMP->topLevelItem(i);
    if (row) {
        t.restart();
        before = KorvaneData::StatementCount;
        w->LstMP->setCurrentItem(row);
        w->LstMP_ItemClick(row);
        QApplication::processEvents();
        out.busiest = double(t.nsecsElapsed()) / 1e6;
        out.busiestStatements = KorvaneData::StatementCount - before;
    } else {
        std::fprintf(stderr, "the busiest raw material is not listed\n");
    }
    delete w;
    KorvaneMain::CommandRegistry::remove(QStringLiteral("FrmMP"));
    QApplication::processEvents();
    return out;
}

// The names in the engine's text order without the index on them, so that
// every comparison goes through the collation.
QString sortedWithoutIndex() {
    return KorvaneData::DBType == QLatin1String("sqlite") ? QStringLiteral("SELECT idmp, nommp FROM mp NOT INDEXED ORDER BY nommp")
                                                          : QStringLiteral("SELECT idmp, nommp FROM mp ORDER BY CONCAT(nommp, '')");
}

// The rounds of one target, gathered over several visits so that whatever
// else the machine does weighs on both targets alike.
struct Samples {
    QList<double> shown, all, sorted, window, busiest;
    qint64 windowStatements = 0, busiestStatements = 0;
    qint32 idmp = 0;
    qint64 series = 0;
    qsizetype rows = 0;
    qsizetype every = 0;
    bool filled = false;
};

bool visit(const QString& target, int rounds, double scale, Samples& s) {
    QString error;
    if (!qvbench::ConnectTarget(target, &error)) {
        std::fprintf(stderr, "collation_bench: %s: %s\n", qPrintable(target), qPrintable(error));
        return false;
    }
    if (!s.filled) {
        if (qvbench::MillIsEmpty()) qvbench::MakeMill(scale, 42);
        s.filled = true;
        s.idmp = busiestRawMaterial();
        s.series = KorvaneData::GetCount("SELECT COUNT(*) FROM stock_op JOIN mp ON mp.idstockserie = stock_op.idstockserie "
                                         "WHERE mp.idmp = ?", {s.idmp});
    }
    for (int i = 0; i < rounds + 1; ++i) {
        QElapsedTimer t;
        t.start();
        s.rows = RawMaterials::ListRows(false).size();
        const double a = double(t.nsecsElapsed()) / 1e6;
        t.restart();
        const qsizetype every = RawMaterials::ListRows(true).size();
        const double b = double(t.nsecsElapsed()) / 1e6;
        t.restart();
        KorvaneData::RecordSet rs = KorvaneData::OpenReq(sortedWithoutIndex());
        KorvaneData::CloseRs(rs);
        const double c = double(t.nsecsElapsed()) / 1e6;
        const Opened d = openWindow(s.idmp);
        if (i == 0) continue;  // warm-up after connecting
        s.shown << a;
        s.all << b;
        s.sorted << c;
        s.window << d.window;
        s.busiest << d.busiest;
        s.windowStatements = d.windowStatements;
        s.busiestStatements = d.busiestStatements;
        s.every = every;
    }
    KorvaneData::Disconnect();
    return true;
}

Figures report(const char* engine, const Samples& s) {
    const Figures out{median(s.shown), median(s.all), median(s.sorted), median(s.window), median(s.busiest)};
    std::printf("  %-8s %5lld shown %8.2f ms   %5lld in all %8.2f ms   sorted without the index %8.2f ms   window %8.2f ms\n",
                engine, static_cast<long long>(s.rows), out.shown, static_cast<long long>(s.every), out.all,
                out.sorted, out.window);
    std::printf("  %-8s window opened: %lld statements; busiest raw material (%d, %lld operations in its series): card %8.2f ms, "
                "%lld statements\n",
                engine, static_cast<long long>(s.windowStatements), s.idmp, static_cast<long long>(s.series), out.busiest,
                static_cast<long long>(s.busiestStatements));
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qvbench::HeadlessRun headless;
    QStringList args = app.arguments().mid(1);
    int rounds = 30;
    double scale = 1.0;
    while (args.size() >= 2 && (args[0] == QLatin1String("--rounds") || args[0] == QLatin1String("--scale"))) {
        if (args[0] == QLatin1String("--rounds"))
            rounds = std::max(1, args[1].toInt());
        else
            scale = args[1].toDouble();
        args = args.mid(2);
    }
    if (args.size() < 2 || args.size() > 3 || !args[0].startsWith(QLatin1String("sqlite:")) || scale <= 0) {
        std::fprintf(stderr, "usage: collation_bench [--rounds 30] [--scale 1.0] sqlite:<file> mysql://user:pass@host:port/db "
                             "[psql://user:pass@host:port/db]\n");
        return 2;
    }
    // Five visits to each target in turn.
    constexpr int kVisits = 5;
    const int perVisit = std::max(1, rounds / kVisits);
    std::printf("the raw-material list query and window, median of %d rounds\n", perVisit * kVisits);
    Samples onSqlite, onMysql, onPg;
    for (int v = 0; v < kVisits; ++v)
        if (!visit(args[0], perVisit, scale, onSqlite) || !visit(args[1], perVisit, scale, onMysql) ||
            (args.size() == 3 && !visit(args[2], perVisit, scale, onPg)))
            return 1;
    const Figures sqlite = report("sqlite", onSqlite);
    const Figures mysql = report("mysql", onMysql);
    if (args.size() == 3) report("pgsql", onPg);
    std::printf("SQLite / MariaDB: shown %.2f, all %.2f, sorted without the index %.2f, window %.2f (goal: at most 1)\n",
                sqlite.shown / mysql.shown, sqlite.all / mysql.all, sqlite.sorted / mysql.sorted, sqlite.window / mysql.window);
    return 0;
}
