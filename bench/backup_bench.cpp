// The database archive of a generated mill: the time to copy the database the
// engine's way, pack it, read it back and check it, and put it in place; the
// archive's size and what it holds unpacked.
//
//   build/bench/backup_bench [--runs 3] [--scale 1.0] [--seed 42] <target>
//
// An empty target is filled with make-mill's mill first.
#include "HeadlessRun.h"
#include "MakeMill.h"
#include "base/AppState.h"
#include "data/Connection.h"
#include "maintenance/Backup.h"
#include "maintenance/ClsUnzip.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qvbench::HeadlessRun headless;
    const qvbench::MillArgs args = qvbench::ParseMillArgs(app.arguments().mid(1), {"--runs"}, 1.0);
    if (args.target.isEmpty()) {
        std::fprintf(stderr, "usage: backup_bench [--runs 3] [--scale 1.0] [--seed 42] <target>\n");
        return 2;
    }
    if (!qvbench::OpenMill("backup_bench", args)) return 1;
    const int runs = std::max(1, args.options.value("--runs", "3").toInt());
    QDir().mkpath(KorvaneFunctions::DataPath + "Backup");
    std::printf("engine: %s\n", qPrintable(KorvaneData::DBType));
    QList<qint64> times;
    for (int run = 1; run <= runs; ++run) {
        // Where the time goes: each step from its first report to the next step's.
        QList<std::pair<QString, qint64>> steps;
        QElapsedTimer clock;
        clock.start();
        const bool made = Maintenance::MakeArchive('B', QString(), nullptr, [&](const QString& step, qint64, qint64) {
            if (steps.isEmpty() || steps.last().first != step) steps.append({step, clock.elapsed()});
            return true;
        });
        const qint64 ms = clock.elapsed();
        if (!made) {
            std::fprintf(stderr, "backup_bench: no archive made\n");
            return 1;
        }
        times << ms;
        std::printf("run %d: %lld ms (", run, static_cast<long long>(ms));
        for (int i = 0; i < steps.size(); ++i)
            std::printf("%s%s %lld ms", i ? ", " : "", qPrintable(steps[i].first),
                        static_cast<long long>((i + 1 < steps.size() ? steps[i + 1].second : ms) - steps[i].second));
        std::printf(")\n");
    }
    std::sort(times.begin(), times.end());
    Maintenance::ClsUnzip unzip;
    unzip.ZipOpen(Maintenance::LocalArchive('B'));
    qint64 unpacked = 0;
    for (int n = 1; n <= unzip.FileCount(); ++n) unpacked += unzip.FileUncompressedSize(n);
    std::printf("median %lld ms; archive %.1f MB (%s), %.1f MB unpacked\n", static_cast<long long>(times[times.size() / 2]),
                double(QFileInfo(Maintenance::LocalArchive('B')).size()) / 1048576.0, qPrintable(unzip.FileList(", ")),
                double(unpacked) / 1048576.0);
    return 0;
}
