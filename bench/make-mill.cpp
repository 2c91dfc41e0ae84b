// Writes a generated mill into a database, for the benchmarks that need a
// large one (stock ledger, trace, planning board, consumption report).
//
//   ./build/bench/make-mill [--scale 1.0] [--seed 42] <target>
//   target: sqlite:/path/mill.db | mysql://user:pass@host:port/db | psql://user:pass@host:port/db
//
// The database must be new or empty: it is given the fresh schema, then filled.
#include "HeadlessRun.h"
#include "MakeMill.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qvbench::HeadlessRun headless;

    double scale = 1.0;
    quint32 seed = 42;
    QString target;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == "--scale" && i + 1 < args.size())
            scale = args[++i].toDouble();
        else if (args[i] == "--seed" && i + 1 < args.size())
            seed = args[++i].toUInt();
        else
            target = args[i];
    }
    if (target.isEmpty() || scale <= 0) {
        std::fprintf(stderr, "usage: make-mill [--scale 1.0] [--seed 42] sqlite:<file> | mysql://u:p@host:port/db | psql://u:p@host:port/db\n");
        return 2;
    }
    QString error;
    if (!qvbench::ConnectTarget(target, &error)) {
        std::fprintf(stderr, "make-mill: %s\n", qPrintable(error));
        return 1;
    }
    if (!qvbench::MillIsEmpty()) {
        std::fprintf(stderr, "make-mill: the database already holds batches\n");
        return 1;
    }
    const qvbench::MillReport r = qvbench::MakeMill(scale, seed, [](const QString& what) {
        std::fprintf(stderr, "  %s\n", qPrintable(what));
    });
    std::printf("mill at scale %g, seed %u: %.1f s\n", scale, seed, r.seconds);
    for (const auto& [table, n] : r.rows) std::printf("  %-20s %10lld\n", qPrintable(table), static_cast<long long>(n));
    return 0;
}
