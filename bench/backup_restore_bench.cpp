// The database archive of a generated mill, made by the backup itself, and
// its restore into a new site as from the restore list: times, the archive's
// size, the restored site's rows against those the archive counted, and the
// restored site against the soak's rules.
//
//   ./build/bench/backup_restore_bench [--scale 1.0] [--seed 42] <target>
//   target: sqlite:/path/mill.db | mysql://user:pass@host:port/db | psql://user:pass@host:port/db
//
// The mill is made first when the target holds none. The restored site is
// the target's name followed by "_r", made for the run and left behind.
#include "BackupArchive.h"
#include "HeadlessRun.h"
#include "Invariants.h"
#include "MakeMill.h"
#include "data/Connection.h"
#include "data/SqlRunner.h"
#include "maintenance/Restore.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>

#include <cstdio>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qvbench::HeadlessRun headless;
    const qvbench::MillArgs args = qvbench::ParseMillArgs(app.arguments().mid(1), {}, 1.0);
    if (args.target.isEmpty()) {
        std::fprintf(stderr, "usage: backup_restore_bench [--scale 1.0] [--seed 42] sqlite:<file> | mysql://u:p@host:port/db | psql://u:p@host:port/db\n");
        return 2;
    }
    if (!qvbench::OpenMill("backup_restore_bench", args)) return 1;
    const auto told = [](const QString& name, const QString& error) {
        std::fprintf(stderr, "backup_restore_bench: %s: %s\n", qPrintable(name), qPrintable(error));
    };
    // A generated mill need not keep every rule; the restore must give back
    // the same rows breaking each one.
    const QMap<QString, int> before = qvws::CheckCatalogue(told);
    QElapsedTimer t;
    t.start();
    const qvws::ArchiveMade made = qvws::MakeDatabaseArchive();
    const QString zip = made.path;
    if (!made.ok) {
        std::fprintf(stderr, "backup_restore_bench: no archive: %s\n", qPrintable(made.error));
        return 1;
    }
    std::printf("%-10s backup  %8.1f s  archive %8.1f MB\n", qPrintable(KorvaneData::DBType), double(t.elapsed()) / 1000.0,
                double(QFileInfo(zip).size()) / 1048576.0);
    KorvaneData::Disconnect();

    QString error;
    if (!qvbench::ConnectTarget(args.target + QStringLiteral("_r"), &error)) {
        std::fprintf(stderr, "backup_restore_bench: no new site: %s\n", qPrintable(error));
        return 1;
    }
    t.restart();
    QString why;
    if (!Maintenance::ExtractRestore(QStringLiteral("Base"), zip, QString(), &why)) {
        std::fprintf(stderr, "backup_restore_bench: restore failed: %s\n", qPrintable(why));
        return 1;
    }
    std::printf("%-10s restore %8.1f s\n", qPrintable(KorvaneData::DBType), double(t.elapsed()) / 1000.0);
    int differ = 0;
    for (auto it = made.rows.constBegin(); it != made.rows.constEnd(); ++it)
        if (KorvaneData::GetCount(QStringLiteral("SELECT COUNT(*) FROM ") + it.key()) != it.value()) ++differ;
    std::printf("%-10s %lld tables, %d with other rows than the archive counted\n", qPrintable(KorvaneData::DBType),
                static_cast<long long>(made.rows.size()), differ);
    // The restored mill against the soak's rules, as the round trip checks it.
    int broken = 0, other = 0;
    const QMap<QString, int> after = qvws::CheckCatalogue(told);
    for (auto it = after.constBegin(); it != after.constEnd(); ++it) {
        if (it.value() != 0) ++broken;
        if (it.value() != before.value(it.key())) {
            ++other;
            std::printf("%-10s rule %s: %d rows break it, %d before the backup\n", qPrintable(KorvaneData::DBType), qPrintable(it.key()),
                        it.value(), before.value(it.key()));
        }
    }
    std::printf("%-10s %lld rules, %d broken by the mill as made, %d broken otherwise than before the backup\n",
                qPrintable(KorvaneData::DBType), static_cast<long long>(after.size()), broken, other);
    KorvaneData::Disconnect();
    return differ == 0 && other == 0 ? 0 : 1;
}
