// The built program ended by the system (a logout, a service stop: SIGTERM,
// SIGINT, SIGHUP) leaves through its own way out: a line in its log, the exit
// code 128 + the signal, the instance lock released.
#include "DbFixture.h"
#include "base/ErrorHandler.h"
#include "base/Platform.h"
#include "data/Connection.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <csignal>

namespace {

class SignalEndTest : public qvtest::DbTest {};

TEST_P(SignalEndTest, EndsThroughItsOwnWayOutAndReleasesTheLock) {
    qvtest::TempEnv::writeFile(KorvaneFunctions::DataPath + "Settings/database.dat",
                               ("[Databases]\r\nCount=1\r\nSet=1\r\nDefault=1\r\nDB1=sqlite://" + databaseName +
                                "\r\n[DB1]\r\nUser=\r\nPass=\r\nOption=\r\nName=Essai\r\n")
                                   .toUtf8());
    KorvaneData::Disconnect();
    const QString lock = KorvaneFunctions::InstanceLockPath();
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // A workstation's session as a logout ends it, drawn off screen.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) environment.remove(name);
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        QProcess program;
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(QStringLiteral(QV_PROGRAM), {});
        ASSERT_TRUE(program.waitForStarted(10000));
        // Running once it holds the lock; a moment later it waits in its loop.
        QElapsedTimer waited;
        waited.start();
        while (!QFileInfo::exists(lock) && program.state() == QProcess::Running && waited.elapsed() < 60000) QThread::msleep(20);
        ASSERT_TRUE(QFileInfo::exists(lock)) << program.readAll().toStdString();
        program.waitForFinished(500);
        ASSERT_EQ(program.state(), QProcess::Running) << program.readAll().toStdString();
        ::kill(pid_t(program.processId()), signal);
        ASSERT_TRUE(program.waitForFinished(30000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 128 + signal) << program.readAll().toStdString();
        EXPECT_FALSE(QFileInfo::exists(lock)) << "the instance lock was left behind";
        const QString log = QString::fromUtf8(qvtest::TempEnv::readFile(KorvaneFunctions::AppLogPath()));
        EXPECT_TRUE(log.contains(QStringLiteral("Arrêt demandé par le système (signal %1)").arg(signal))) << log.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Db, SignalEndTest, ::testing::Values(qvtest::DbKind::SQLite), qvtest::DbKindParamName());

}  // namespace
