// A backup stopped at any step, by SIGKILL or by SIGTERM (a logout, a service
// stop), or by a full disk, leaves the last good archive whole under its name;
// SIGTERM leaves nothing else behind, and what a kill left the next start
// clears. The backup runs in a child process: this same test program, running
// the disabled test below against the parent's test database.
#include "CrashChild.h"
#include "DbFixture.h"
#include "ZipTestSupport.h"
#include "base/AppState.h"
#include "base/TempFiles.h"
#include "base/Termination.h"
#include "data/Connection.h"
#include "data/SqlRunner.h"
#include "maintenance/Backup.h"
#include "maintenance/ClsUnzip.h"
#include "maintenance/FrmKorvaneBackup.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSysInfo>
#include <QThread>
#include <gtest/gtest.h>
#include <csignal>
#include <unistd.h>

namespace {

// The child: the database backup of the parent's site, which at its n-th
// progress report says "stopped" and waits for a signal; "made" when it ran
// through, "stopped short" when it ended without an archive.
TEST(DISABLED_BackupCrashChild, BacksUpTheDatabase) {
    const QString data = qEnvironmentVariable("QV_CRASH_DATA");
    ASSERT_FALSE(data.isEmpty());
    qvtest::TempEnv env;
    qvtest::ScopedFakeUi ui;
    KorvaneFunctions::DataPath = data;
    qvtest::UseTestDatabase(qvtest::DbKind(qEnvironmentVariableIntValue("QV_CRASH_KIND")), qEnvironmentVariable("QV_CRASH_DB"));
    KorvaneData::Connect();
    ASSERT_TRUE(KorvaneData::DBConnection().isOpen());
    KorvaneFunctions::EndOnSignals([](int) {});
    const int stopAt = qEnvironmentVariableIntValue("QV_CRASH_STEP");
    int calls = 0;
    const Maintenance::BackupOutcome out = Maintenance::RunBackup(
        "Sauvegarde automatique", "B", "", [](const QString&) {}, {}, [&](const QString&, qint64, qint64) {
            if (++calls == stopAt) {
                qvtest::SayToParent("stopped");
                QElapsedTimer waited;
                waited.start();
                while (!KorvaneFunctions::TerminationRequested() && waited.elapsed() < 60000)
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            }
            return true;
        });
    qvtest::SayToParent(out.error.isEmpty() ? "made" : "stopped short");
    KorvaneData::Disconnect();
}

class BackupCrashTest : public qvtest::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        backup = KorvaneFunctions::DataPath + "Backup/";
        ASSERT_TRUE(QDir().mkpath(backup));
    }

    // Raw materials whose names do not compress much: a copy of some size.
    void addRows(int count) {
        QRandomGenerator gen(static_cast<quint32>(count));
        for (int i = 0; i < count; ++i) {
            QString name;
            for (int c = 0; c < 60; ++c) name += QChar('a' + int(gen.bounded(26)));
            insertRow("mp", {{"nommp", name}});
        }
    }

    // What is in Backup/ besides the archive, and the compacted copies beside an embedded database.
    QStringList leftovers() const {
        QStringList out = QDir(backup).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        out.removeAll("database.zip");
        if (kind() == qvtest::DbKind::SQLite)
            out += QFileInfo(databaseName).absoluteDir().entryList({"*.compact"}, QDir::Files | QDir::Hidden);
        return out;
    }

    QString backup;
};

TEST_P(BackupCrashTest, KilledOrEndedAtAnyStepKeepsTheLastGoodArchive) {
    addRows(400);
    ASSERT_TRUE(Maintenance::MakeArchive('B', QString()));
    const QByteArray good = zipt::readAll(backup + "database.zip");
    addRows(50);  // the next archive would differ
    bool ranThrough = false;
    // Every early step, then fewer as the dump's reports repeat.
    for (int step = 1; !ranThrough; step = step < 6 ? step + 1 : step * 3 / 2) {
        ASSERT_LT(step, 200) << "the backup never ends";
        for (int signal : {SIGKILL, SIGTERM}) {
            SCOPED_TRACE(testing::Message() << "step " << step << (signal == SIGKILL ? ", SIGKILL" : ", SIGTERM"));
            qvtest::CrashChild child("DISABLED_BackupCrashChild.*", {{"QV_CRASH_DATA", KorvaneFunctions::DataPath},
                                                                      {"QV_CRASH_KIND", QString::number(int(kind()))},
                                                                      {"QV_CRASH_DB", databaseName},
                                                                      {"QV_CRASH_STEP", QString::number(step)}});
            ASSERT_TRUE(child.started());
            if (!child.waitForLine("stopped", 120000)) {
                // Every report was a stop once: the last run went through.
                ASSERT_TRUE(child.output().contains("made\n")) << child.output().toStdString();
                ranThrough = true;
                break;
            }
            if (signal == SIGKILL) {
                child.kill();
            } else {
                ::kill(pid_t(child.pid()), SIGTERM);
                EXPECT_TRUE(child.waitForLine("stopped short", 60000)) << child.output().toStdString();
                QElapsedTimer waited;
                waited.start();
                while (child.running() && waited.elapsed() < 30000) QThread::msleep(20);
                EXPECT_FALSE(child.running());
                EXPECT_EQ(leftovers(), QStringList());
            }
            EXPECT_EQ(zipt::readAll(backup + "database.zip"), good);
            // The next start clears what the killed process left.
            Maintenance::ClearBackupLeftovers();
            EXPECT_EQ(leftovers(), QStringList());
        }
    }
    // The run that went through put a whole archive, with the new rows, in place.
    EXPECT_NE(zipt::readAll(backup + "database.zip"), good);
    Maintenance::ClsUnzip unzip;
    ASSERT_TRUE(unzip.ZipOpen(backup + "database.zip"));
    EXPECT_TRUE(unzip.CheckAllFiles());
    EXPECT_TRUE(unzip.FileList("|").contains("backup.ini"));
}

// A disk that fills up while the copy or the archive is written: the backup
// says so, the last good archive stays whole and nothing else is left.
TEST_P(BackupCrashTest, FullDiskKeepsTheLastGoodArchive) {
    addRows(1500);
    ASSERT_TRUE(Maintenance::MakeArchive('B', QString()));
    const QByteArray good = zipt::readAll(backup + "database.zip");
    qint64 copySize = 0;
    {
        Maintenance::ClsUnzip unzip;
        ASSERT_TRUE(unzip.ZipOpen(backup + "database.zip"));
        for (int n = 1; n <= unzip.FileCount(); ++n) copySize += unzip.FileUncompressedSize(n);
    }
    ASSERT_TRUE(QFile::remove(backup + "database.zip"));
    const auto run = [](const QString& program, const QStringList& args) {
        QProcess p;
        p.start(program, args);
        return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    };
    // Room left once the good archive is there: none, half the copy, the copy
    // and half an archive.
    const qint64 rooms[] = {0, copySize / 2, copySize + good.size() / 2};
    for (qint64 room : rooms) {
        SCOPED_TRACE(testing::Message() << "room " << room << " bytes");
        const qint64 size = ((good.size() + room) / 4096 + 4) * 4096;
        if (!run("mount", {"-t", "tmpfs", "-o", "size=" + QString::number(size), "tmpfs", backup}))
            GTEST_SKIP() << "a small disk cannot be mounted here (mount needs root): the full disk is not tried";
        const auto unmount = qScopeGuard([&] { run("umount", {backup}); });
        zipt::writeFile(backup + "database.zip", good);
        const Maintenance::BackupOutcome out = Maintenance::RunBackup("Sauvegarde manuelle", "B", "", [](const QString&) {});
        EXPECT_TRUE(out.error.endsWith("Les sauvegardes précédentes sont gardées.")) << out.error.toStdString();
        EXPECT_EQ(zipt::readAll(backup + "database.zip"), good);
        EXPECT_EQ(leftovers(), QStringList());
    }
}

// What killed backups left is cleared at the next start: the temporary
// archives and work folders of this workstation's ended processes, and the
// compacted copies beside the embedded database; never what a running
// process, or another workstation sharing the folder, is writing.
TEST_P(BackupCrashTest, StartClearsWhatAKilledBackupLeft) {
    QProcess ended;
    ended.start("sleep", {"0.1"});
    ASSERT_TRUE(ended.waitForStarted(10000));
    const qint64 endedPid = ended.processId();
    ASSERT_TRUE(ended.waitForFinished(10000));
    const QString mark = KorvaneFunctions::ProcessMark();
    const QString deadMark = mark.left(mark.lastIndexOf(".p")) + ".p" + QString::number(endedPid);
    const QString db = kind() == qvtest::DbKind::SQLite ? databaseName : env.root() + "site.db";
    const QDir dbFolder = QFileInfo(db).absoluteDir();
    const QString dbName = QFileInfo(db).fileName();
    const QStringList gone{backup + "~database.zip." + deadMark + ".a1B2c3", backup + "~travail." + deadMark + ".Zz9yX8/database.sql",
                           dbFolder.filePath(dbName + "." + deadMark + ".q1w2e3.compact"), dbFolder.filePath(dbName + ".AbC123.compact")};
    const QStringList kept{backup + "~database.zip." + mark + ".k1k2k3", backup + "~settings.zip.autreposte.p1.a1a1a1",
                           dbFolder.filePath(dbName + ".XyZ789.compact"), backup + "database.zip"};
    for (const QString& f : gone + kept) qvtest::TempEnv::writeFile(f, "x");
    // An unmarked copy of an earlier version goes once an hour old; a recent one may still be written.
    QFile old(dbFolder.filePath(dbName + ".AbC123.compact"));
    ASSERT_TRUE(old.open(QIODevice::ReadWrite));
    ASSERT_TRUE(old.setFileTime(QDateTime::currentDateTime().addSecs(-7200), QFileDevice::FileModificationTime));
    old.close();
    const QString previousType = KorvaneData::DBType, previousServer = KorvaneData::DBServer;
    const auto back = qScopeGuard([&] {
        KorvaneData::DBType = previousType;
        KorvaneData::DBServer = previousServer;
    });
    KorvaneData::DBType = "sqlite";
    KorvaneData::DBServer = db;

    Maintenance::BackupWindow().ClearLeftovers();
    for (const QString& f : gone) EXPECT_FALSE(QFileInfo::exists(f)) << f.toStdString();
    EXPECT_FALSE(QFileInfo::exists(backup + "~travail." + deadMark + ".Zz9yX8"));
    for (const QString& f : kept) EXPECT_TRUE(QFileInfo::exists(f)) << f.toStdString();
}

QV_DB_TEST_SUITE(BackupCrashTest);

}  // namespace
