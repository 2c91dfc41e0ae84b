/*
 * Builds the surroundings of a window test: the constructor sets the global start-up state to
 * known values and gives each fake service a lambda that writes into the lists a test then
 * compares. The scoped members at the end of the class point the program's service pointers at
 * those fakes, so code under test reaches them through its usual calls. The destructor deletes the
 * windows and resets the globals while the fakes are still installed. A test may replace a lambda
 * before it opens a window.
 */
#pragma once
// Shared by the window tests: a private folder tree, scripted boxes, the
// process end recorded instead of done, and every service the windows call
// recorded and put back afterwards.
#include "FakeServices.h"
#include "FakeUi.h"
#include "QtPrinters.h"
#include "TempEnv.h"
#include "base/AppState.h"
#include "base/ErrorHandler.h"
#include "shell/FormRegistry.h"
#include "shell/FrmKorvaneMain.h"
#include "shell/MainState.h"
#include "base/SettingsStore.h"
#include "shell/Startup.h"
#include "shell/StatusBar.h"

#include <QApplication>
#include <QPointer>
#include <gtest/gtest.h>

namespace qvtest {

class ShellWindowsTest : public ::testing::Test {
protected:
    TempEnv env;
    ScopedFakeUi ui;
    // Stays empty as long as nothing has asked for the process to end.
    QList<int> endCodes;
    QStringList calls;      // services in the order they ran, "name:argument"
    QStringList commands;   // texts handed to Exec
    QStringList appCommands;  // texts handed to AppExec

    // The QPointer turns null once the window is deleted, so a test can check that without
    // touching a dead object.
    QPointer<FrmKorvaneMain> openMain() {
        auto* main = new FrmKorvaneMain;
        main->show();
        QApplication::processEvents();
        return main;
    }

    // The services the windows call, recording.
    FakeCommandInterpreter interpreter;
    FakeShellServices shellServices;
    FakeDataServices data;
    FakeBackup backup;

    ShellWindowsTest() {
        // Must come before the clear below, as the destructor puts this copy back.
        savedParams = KorvaneFunctions::CmdParams;
        KorvaneFunctions::BatchMode = false;
        KorvaneFunctions::LastErrorNumber = 0;
        KorvaneMain::NewestRelease = 0;
        KorvaneMain::TimerMaxTick = 0;
        KorvaneFunctions::CmdParams.clear();
        for (const char* key : {"safemode", "backup"}) KorvaneFunctions::CmdParams.set(QString::fromLatin1(key), "0");
        for (const char* key : {"database", "user", "pass", "execute", "executebatch", "executescript"})
            KorvaneFunctions::CmdParams.set(QString::fromLatin1(key), QString());
        interpreter.exec = [this](const QString& c) { commands << c; calls << "exec:" + c; };
        // Kept out of calls, so the order of an AppExec text relative to the other services is not
        // recorded.
        interpreter.appExec = [this](const QString& c) { appCommands << c; };
        // Returns to its caller, unlike a real process end, so the code after the call still runs
        // in a test.
        shellServices.endProcess = [this](int code) { endCodes << code; calls << "end:" + QString::number(code); };
        data.connect = [this] { calls << "connect"; };
        data.splashLoadData = [this] { calls << "splashLoadData"; };
        data.splashLoadInterf = [this] { calls << "splashLoadInterf"; };
        // Empty arguments keep their separators: a comment "Sauvegarde automatique" with two empty
        // strings gives "startBackup:Sauvegarde automatique||".
        backup.startBackup = [this](const QString& c, const QString& k, const QString& p) {
            calls << "startBackup:" + c + "|" + k + "|" + p;
        };
        data.mainLoadSettings = [this] { calls << "mainLoadSettings"; };
        data.disconnect = [this] { calls << "disconnect"; };
    }

    ~ShellWindowsTest() override {
        if (FrmKorvaneMain* main = FrmKorvaneMain::instance()) delete main;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("FrmKorvaneSplash")) delete w;
        KorvaneFunctions::CmdParams = savedParams;
        KorvaneFunctions::BatchMode = false;
        KorvaneFunctions::LastErrorNumber = 0;
        // Pending events run here, before the members are destroyed, so whatever they call still
        // meets the fakes.
        QApplication::processEvents();
    }

    // The status bar's text of a panel.
    static QString panel(const char* key) {
        return KorvaneMain::MainStatusBar() ? KorvaneMain::MainStatusBar()->panelText(QString::fromLatin1(key)) : QString();
    }
    // Gives -99 when there is no status bar.
    static int icon(const char* key) {
        return KorvaneMain::MainStatusBar() ? KorvaneMain::MainStatusBar()->panelIcon(QString::fromLatin1(key)) : -99;
    }
    // The application log's text.
    QString log() const { return QString::fromUtf8(TempEnv::readFile(KorvaneFunctions::AppLogPath())); }

private:
    // Declared after the fakes and so destroyed before them: no service pointer is left on a dead
    // fake.
    ScopedService<KorvaneFunctions::CommandInterpreter> m_interpreter{KorvaneFunctions::services::commands, &interpreter};
    ScopedService<KorvaneFunctions::ShellServices> m_shell{KorvaneFunctions::services::shell, &shellServices};
    ScopedService<KorvaneFunctions::DataServices> m_data{KorvaneFunctions::services::data, &data};
    ScopedService<KorvaneFunctions::BackupServices> m_backup{KorvaneFunctions::services::backup, &backup};
    // The update service only where a test asks for it.
    ScopedService<KorvaneFunctions::UpdateServices> m_noUpdate{KorvaneFunctions::services::update, nullptr};
    KorvaneFunctions::ParamList savedParams;
};

}  // namespace qvtest
