// A backup killed (SIGKILL) while it writes its archive leaves no truncated
// archive under the final name. The backup runs in a child process: this
// same test program, running the disabled test below.
#include "CrashChild.h"
#include "TempEnv.h"
#include "ZipTestSupport.h"
#include "base/AppState.h"
#include "maintenance/Backup.h"
#include "maintenance/ClsUnzip.h"

#include <QDir>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QThread>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// The child: packs the database folder the parent prepared, then waits to be killed.
TEST(DISABLED_BackupCrashChild, WritesTheDatabaseArchive) {
    const QString root = qEnvironmentVariable("QV_CRASH_ROOT");
    ASSERT_FALSE(root.isEmpty());
    KorvaneFunctions::DataPath = root + "data/";
    QDir().mkpath(root + "data/Backup");
    Maintenance::MakeArchive(QLatin1Char('B'), root + "db");
    QThread::sleep(60);
}

TEST(BackupCrashTest, KilledBackupLeavesNoArchiveUnderItsName) {
    qvtest::TempEnv env;
    const QString root = env.root();
    QDir().mkpath(root + "db");
    QDir().mkpath(root + "run");
    // Data that does not compress: the archive is as large as the files, and
    // takes a moment to write.
    QByteArray noise(48 * 1024 * 1024, Qt::Uninitialized);
    QRandomGenerator gen(33);
    gen.fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
    zipt::writeFile(root + "db/ibdata1", noise);
    noise.clear();
    zipt::writeFile(root + "db/stock.ibd", "stock");

    qvtest::CrashChild child("DISABLED_BackupCrashChild.*", {{"QV_CRASH_ROOT", root}, {"XDG_RUNTIME_DIR", root + "run"}});
    ASSERT_TRUE(child.started());

    // Killed as soon as the archive is being written: the child then holds a
    // file of the Backup folder open (unnamed until complete, where the
    // system allows it).
    const QString backup = root + "data/Backup/";
    auto writingArchive = [&] {
        const QString fds = QString("/proc/%1/fd/").arg(child.pid());
        for (const QString& fd : QDir(fds).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot)) {
            char target[4096];
            const ssize_t n = ::readlink(QFile::encodeName(fds + fd).constData(), target, sizeof target - 1);
            if (n > 0 && QString::fromLocal8Bit(target, int(n)).startsWith(backup)) return true;
        }
        return false;
    };
    bool caught = false;
    QElapsedTimer waited;
    waited.start();
    while (!caught && waited.elapsed() < 60000 && child.running()) {
        caught = writingArchive();
        if (!caught) QThread::usleep(200);
    }
    const bool done = QFileInfo::exists(backup + "database.zip");
    child.kill();
    ASSERT_TRUE(caught) << "the archive was never seen being written";
    ASSERT_FALSE(done) << "killed too late";
    EXPECT_FALSE(QFileInfo::exists(backup + "database.zip"));
    // Whatever the kill left behind has another name.
    for (const QString& f : QDir(backup).entryList(QDir::Files | QDir::Hidden)) EXPECT_NE(f, "database.zip");

    // The next backup writes a whole archive under the name.
    KorvaneFunctions::DataPath = root + "data/";
    ASSERT_TRUE(Maintenance::MakeArchive(QLatin1Char('B'), root + "db"));
    Maintenance::ClsUnzip unzip;
    ASSERT_TRUE(unzip.ZipOpen(backup + "database.zip"));
    EXPECT_TRUE(unzip.CheckAllFiles());
    EXPECT_EQ(unzip.FileList("|"), "ibdata1|stock.ibd");
}

}  // namespace
