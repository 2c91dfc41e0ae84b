// A settings restore killed (SIGKILL) before each step of its swap: the next
// start finds the data folder wholly as it was or wholly restored, never a
// mix of the two, and says which. The restore runs in a child process: this
// same test program, running the disabled test below.
#include "CrashChild.h"
#include "TempEnv.h"
#include "ZipTestSupport.h"
#include "base/AppState.h"
#include "base/ErrorHandler.h"
#include "base/Status.h"
#include "maintenance/Restore.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

// The child: restores the archive into the data folder and, right before the
// step of the swap the parent chose, says so and waits to be killed. Given an
// obstacle, a folder takes that place once the swap has begun: the swap fails
// there and is undone.
TEST(DISABLED_RestoreCrashChild, RestoresTheSettings) {
    KorvaneFunctions::DataPath = qEnvironmentVariable("QV_CRASH_DATA");
    ASSERT_FALSE(KorvaneFunctions::DataPath.isEmpty());
    const QString obstacle = qEnvironmentVariable("QV_CRASH_OBSTACLE");
    const auto stop = qvtest::StopAtCall(qEnvironmentVariableIntValue("QV_CRASH_STEP"));
    int step = 0;
    Maintenance::BeforeRestoreStep([&] {
        if (++step == 2 && !obstacle.isEmpty()) QDir().mkpath(KorvaneFunctions::DataPath + obstacle);
        stop();
    });
    const bool restored = Maintenance::ExtractRestore("Param", qEnvironmentVariable("QV_CRASH_ARCHIVE"), KorvaneFunctions::DataPath);
    qvtest::SayToParent(restored ? "restored" : "failed");
}

// The data folder without the program's log.
QMap<QString, QString> dataFiles(const QString& data) {
    QMap<QString, QString> files = zipt::tree(data);
    files.remove(QFileInfo(KorvaneFunctions::AppLogPath()).fileName());
    return files;
}

TEST(RestoreCrashTest, ASettingsRestoreKilledAtAnyStepIsWholeOrUndoneAtTheNextStart) {
    qvtest::TempEnv env;
    const QString data = env.data();
    const auto before = [&] {
        QDir(data).removeRecursively();
        qvtest::TempEnv::writeFile(data + "Settings/database.dat", "connexion actuelle");
        qvtest::TempEnv::writeFile(data + "Settings/toolbar.dat", "barre actuelle");
        qvtest::TempEnv::writeFile(data + "Settings/garde.dat", "hors de la sauvegarde");
        qvtest::TempEnv::writeFile(data + "Korvane/options.dat", "options actuelles");
    };
    // Files that replace others, new ones, one in a folder the restore makes.
    const QStringList entries{"Settings/database.dat=connexion sauvegardée", "Settings/toolbar.dat=barre sauvegardée",
                              "Settings/nouveau.dat=nouveau", "Korvane/options.dat=options sauvegardées",
                              "Korvane/Modeles/bl.dat=modèle"};
    const QString archive = env.root() + "Param.zip";
    const zipt::Run made = zipt::makeArchive(archive, entries);
    ASSERT_EQ(made.exitCode, 0) << made.out.toStdString();
    before();
    const QMap<QString, QString> old = dataFiles(data);
    QMap<QString, QString> restored = old;
    restored.insert("Korvane/Modeles", "/");
    for (const QString& e : entries) restored.insert(e.section('=', 0, 0), e.section('=', 1));

    const struct {
        const char* what;
        QString obstacle;
    } cases[] = {{"a restore", {}}, {"a restore that fails part-way and is undone", "Settings/nouveau.dat"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int completed = 0, undone = 0;
        for (int step = 1;; ++step) {
            SCOPED_TRACE(step);
            ASSERT_LT(step, 40) << "the restore never ends";
            // The folder in the way is there from the second step.
            QMap<QString, QString> former = old;
            if (!c.obstacle.isEmpty() && step > 1) former.insert(c.obstacle, "/");
            before();
            QFile::remove(KorvaneFunctions::AppLogPath());
            qvtest::CrashChild child("DISABLED_RestoreCrashChild.*", {{"QV_CRASH_DATA", data}, {"QV_CRASH_ARCHIVE", archive},
                                                                       {"QV_CRASH_STEP", QString::number(step)},
                                                                       {"QV_CRASH_OBSTACLE", c.obstacle}});
            ASSERT_TRUE(child.started());
            if (!child.waitForLine("stopped", 60000)) {
                // No step left: the restore went through, or failed and was undone.
                EXPECT_TRUE(child.output().contains(c.obstacle.isEmpty() ? "restored\n" : "failed\n")) << child.output().toStdString();
                EXPECT_EQ(zipt::shown(dataFiles(data)), zipt::shown(c.obstacle.isEmpty() ? restored : former));
                break;
            }
            // A start meanwhile (a second instance) leaves the running restore alone.
            const QMap<QString, QString> running = zipt::tree(data);
            const Maintenance::InterruptedRestores untouched = Maintenance::FinishInterruptedRestores(data);
            EXPECT_TRUE(untouched.completed.isEmpty() && untouched.undone.isEmpty() && untouched.stuck.isEmpty());
            EXPECT_EQ(zipt::shown(zipt::tree(data)), zipt::shown(running));
            child.kill();

            // The next start, before it reads any setting.
            const auto [text, icon] = Maintenance::RestoreRecovery().FinishInterruptedRestores();
            const std::string now = zipt::shown(dataFiles(data));
            const QString log = QString::fromUtf8(qvtest::TempEnv::readFile(KorvaneFunctions::AppLogPath()));
            if (now == zipt::shown(restored)) {
                ++completed;
                EXPECT_EQ(text, "La restauration interrompue a été terminée");
                EXPECT_EQ(icon, KorvaneFunctions::IconOK);
                EXPECT_TRUE(log.contains("La restauration interrompue a été terminée : " + QDir::cleanPath(data) + "/.restauration-"))
                    << log.toStdString();
            } else {
                ++undone;
                EXPECT_EQ(now, zipt::shown(former)) << "neither the restored files nor the former ones";
                EXPECT_EQ(text, "La restauration interrompue a été annulée");
                EXPECT_EQ(icon, KorvaneFunctions::IconError2);
                EXPECT_TRUE(log.contains("La restauration interrompue a été annulée : " + QDir::cleanPath(data) + "/.restauration-"))
                    << log.toStdString();
            }
        }
        // Stopped before its swap, and in the middle of it (or of its undoing).
        EXPECT_GT(undone, 0);
        EXPECT_EQ(completed > 0, c.obstacle.isEmpty());
    }
}

}  // namespace
