// A restore of the embedded database killed (SIGKILL) before each step of its
// swap, its archive a copy of the database's folder: the database file and
// its write-ahead log, which holds the last changes. The program's next start
// finds the database wholly as it was or wholly restored, never a file of one
// beside the log of the other, whole by SQLite's own check, and logs which.
// The restore runs in a child process: this same test program, running the
// disabled test below.
#include "CrashChild.h"
#include "DbFixture.h"
#include "ProgramRun.h"
#include "RowsOf.h"
#include "base/AppState.h"
#include "base/ErrorHandler.h"
#include "base/Services.h"
#include "data/Connection.h"
#include "data/SiteSettings.h"
#include "maintenance/Restore.h"

#include <QDir>
#include <QProcess>
#include <QSqlQuery>

namespace {

// The child: restores the archive into the data folder and, right before the
// step of the swap the parent chose, says so and waits to be killed.
TEST(DISABLED_EmbeddedRestoreCrashChild, RestoresTheDatabase) {
    KorvaneFunctions::DataPath = qEnvironmentVariable("QV_CRASH_DATA");
    ASSERT_FALSE(KorvaneFunctions::DataPath.isEmpty());
    // The program closes its connection for the restore: the child has none.
    qvtest::ScopedService noData(KorvaneFunctions::services::data, nullptr);
    Maintenance::BeforeRestoreStep(qvtest::StopAtCall(qEnvironmentVariableIntValue("QV_CRASH_STEP")));
    const bool restored = Maintenance::ExtractRestore("Base", qEnvironmentVariable("QV_CRASH_ARCHIVE"), KorvaneFunctions::DataPath);
    qvtest::SayToParent(restored ? "restored" : "failed");
}

class EmbeddedRestoreCrashTest : public qvtest::DbTest {
protected:
    void sql(const QString& statement) {
        QSqlQuery q(KorvaneData::DBConnection());
        ASSERT_TRUE(q.exec(statement)) << statement.toStdString();
    }
    // Raw materials that fill pages of their own, written to the log only.
    void addRawMaterials(int first, const QString& name) {
        for (int i = 0; i < 300; ++i)
            insertRow("mp", {{"idmp", first + i}, {"nommp", QString("%1 %2 ").arg(name).arg(i, 3, 10, QChar('0')).leftJustified(90, '.')}});
    }
    // The database's files as they are, its connection open.
    void keep(const QString& folder) {
        QDir().mkpath(folder);
        for (const char* f : {"test.db", "test.db-wal"}) {
            ASSERT_TRUE(QFileInfo(env.data() + f).size() > 0) << f;
            ASSERT_TRUE(QFile::copy(env.data() + f, folder + f)) << f;
        }
    }
    static QStringList rawMaterials() { return qvtest::RowsOf("SELECT idmp, nommp FROM mp ORDER BY idmp"); }
    // What a restore left beside the database.
    QStringList restoreFolders() const {
        return QDir(env.data()).entryList({".restauration-*", ".remplaces-*"}, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }
};

TEST_P(EmbeddedRestoreCrashTest, KilledAtAnyStepTheNextStartFindsOneWholeDatabase) {
    const QString data = env.data();
    qvtest::TempEnv::writeFile(data + "Settings/database.dat",
                               "[Databases]\r\nCount=1\r\nSet=1\r\nDefault=1\r\nDB1=sqlite://%DATA%\\test.db\r\n"
                               "[DB1]\r\nUser=\r\nPass=\r\nOption=\r\nName=Essai\r\n");
    // Error reports go to a closed loopback port.
    KorvaneData::SetBaseOption("WSBaseURL", "http://127.0.0.1:9/");
    sql("PRAGMA wal_checkpoint(TRUNCATE)");
    sql("PRAGMA wal_autocheckpoint = 0");
    // The backup: its last changes in its log.
    addRawMaterials(1000, "Sauvegarde");
    const QStringList saved = rawMaterials();
    keep(env.root() + "saved/");
    // The site today: the backup's changes in the file, later ones in the log.
    sql("PRAGMA wal_checkpoint(TRUNCATE)");
    addRawMaterials(2000, "Depuis");
    const QStringList current = rawMaterials();
    keep(env.root() + "current/");
    ASSERT_FALSE(HasFatalFailure());
    KorvaneData::Disconnect();
    const QString archive = env.root() + "Base.zip";
    static const char* zip = R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:
    for name in ("test.db", "test.db-wal"): z.write(sys.argv[2] + name, name)
)";
    QProcess python;
    python.start("/usr/bin/python3", {"-c", zip, archive, env.root() + "saved/"});
    ASSERT_TRUE(python.waitForFinished(60000) && python.exitCode() == 0) << python.readAllStandardError().toStdString();

    int completed = 0, undone = 0;
    for (int step = 1;; ++step) {
        SCOPED_TRACE(step);
        ASSERT_LT(step, 40) << "the restore never ends";
        KorvaneData::Disconnect();
        for (const QString& f : restoreFolders()) QDir(data + f).removeRecursively();
        for (const char* f : {"test.db", "test.db-wal", "test.db-shm"}) {
            QFile::remove(data + f);
            if (QFileInfo::exists(env.root() + "current/" + f)) {
                ASSERT_TRUE(QFile::copy(env.root() + "current/" + f, data + f));
            }
        }
        QFile::remove(KorvaneFunctions::AppLogPath());
        qvtest::CrashChild child("DISABLED_EmbeddedRestoreCrashChild.*", {{"QV_CRASH_DATA", data}, {"QV_CRASH_ARCHIVE", archive},
                                                                          {"QV_CRASH_STEP", QString::number(step)}});
        ASSERT_TRUE(child.started());
        const bool stopped = child.waitForLine("stopped", 60000);
        if (!stopped) {
            EXPECT_TRUE(child.output().contains("restored\n")) << child.output().toStdString();
        }
        child.kill();

        // The next start of the program, given a command that changes nothing.
        const qvtest::ProgramOutcome run = qvtest::RunProgram({"/executebatch", "execsqlcmd DELETE FROM tolerance WHERE idtolerance < 0"});
        ASSERT_TRUE(run.ended) << "the program did not end\n" << run.output.toStdString();
        EXPECT_EQ(run.code, 0) << run.output.toStdString() << run.log.toStdString();
        EXPECT_EQ(restoreFolders(), QStringList());
        KorvaneData::Connect();
        ASSERT_TRUE(KorvaneData::DBConnection().isOpen());
        EXPECT_EQ(qvtest::RowsOf("PRAGMA integrity_check"), QStringList{"ok"});
        const QStringList now = rawMaterials();
        if (!stopped) {
            // No step left: the restore went through.
            EXPECT_TRUE(now == saved) << now.size() << " raw materials";
            break;
        }
        if (now == saved) {
            ++completed;
            EXPECT_TRUE(run.log.contains("La restauration interrompue a été terminée")) << run.log.toStdString();
        } else {
            ++undone;
            EXPECT_TRUE(now == current) << "neither the restored database nor the former one: " << now.size() << " raw materials";
            EXPECT_TRUE(run.log.contains("La restauration interrompue a été annulée")) << run.log.toStdString();
        }
    }
    EXPECT_GT(undone, 0);
    EXPECT_GT(completed, 0);
}

INSTANTIATE_TEST_SUITE_P(Db, EmbeddedRestoreCrashTest, ::testing::Values(qvtest::DbKind::SQLite), qvtest::DbKindParamName());

}  // namespace
