#pragma once
// Shared by the window tests: a private folder tree, scripted boxes, the
// process end recorded instead of done, and every hook the windows call
// recorded and put back afterwards.
#include "FakeUi.h"
#include "QtPrinters.h"
#include "TempEnv.h"
#include "shell/AppState.h"
#include "shell/ErrorHandler.h"
#include "shell/FormRegistry.h"
#include "shell/FrmKorvaneMain.h"
#include "shell/MainState.h"
#include "shell/SettingsStore.h"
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
    QList<int> endCodes;
    QStringList calls;      // hooks in the order they ran, "name:argument"
    QStringList commands;   // texts handed to Exec
    QStringList appCommands;  // texts handed to AppExec

    QPointer<FrmKorvaneMain> openMain() {
        auto* main = new FrmKorvaneMain;
        main->show();
        QApplication::processEvents();
        return main;
    }

    ShellWindowsTest() {
        saved = {qv::hooks::exec, qv::hooks::appExec, qv::hooks::endProcess, qv::hooks::connect,
                 qv::hooks::splashLoadData, qv::hooks::splashLoadInterf, qv::hooks::startBackup,
                 qv::hooks::getNewVersion, qv::hooks::mainTimerMax, qv::hooks::mainLoadSettings,
                 qv::hooks::loadWallpaper, qv::hooks::dbName, qv::hooks::dbType, qv::hooks::dbVersion,
                 qv::hooks::disconnect, qv::hooks::setLoadPostalCode};
        savedParams = KorvaneFunctions::CmdParams;
        KorvaneFunctions::BatchMode = false;
        KorvaneFunctions::LastErrorNumber = 0;
        KorvaneFunctions::NewestRelease = 0;
        KorvaneMain::TimerMaxTick = 0;
        KorvaneFunctions::CmdParams.clear();
        for (const char* key : {"safemode", "backup"}) KorvaneFunctions::CmdParams.set(QString::fromLatin1(key), "0");
        for (const char* key : {"database", "user", "pass", "execute", "executebatch", "executescript"})
            KorvaneFunctions::CmdParams.set(QString::fromLatin1(key), QString());
        qv::hooks::exec = [this](const QString& c) { commands << c; calls << "exec:" + c; };
        qv::hooks::appExec = [this](const QString& c) { appCommands << c; };
        qv::hooks::endProcess = [this](int code) { endCodes << code; calls << "end:" + QString::number(code); };
        qv::hooks::connect = [this] { calls << "connect"; };
        qv::hooks::splashLoadData = [this] { calls << "splashLoadData"; };
        qv::hooks::splashLoadInterf = [this] { calls << "splashLoadInterf"; };
        qv::hooks::startBackup = [this](const QString& c, const QString& k, const QString& p) {
            calls << "startBackup:" + c + "|" + k + "|" + p;
        };
        qv::hooks::getNewVersion = nullptr;
        qv::hooks::mainTimerMax = nullptr;
        qv::hooks::mainLoadSettings = [this] { calls << "mainLoadSettings"; };
        qv::hooks::loadWallpaper = nullptr;
        qv::hooks::dbName = nullptr;
        qv::hooks::dbType = nullptr;
        qv::hooks::dbVersion = nullptr;
        qv::hooks::disconnect = [this] { calls << "disconnect"; };
        qv::hooks::setLoadPostalCode = nullptr;
    }

    ~ShellWindowsTest() override {
        if (FrmKorvaneMain* main = FrmKorvaneMain::instance()) delete main;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("FrmKorvaneSplash")) delete w;
        std::tie(qv::hooks::exec, qv::hooks::appExec, qv::hooks::endProcess, qv::hooks::connect, qv::hooks::splashLoadData,
                 qv::hooks::splashLoadInterf, qv::hooks::startBackup, qv::hooks::getNewVersion, qv::hooks::mainTimerMax,
                 qv::hooks::mainLoadSettings, qv::hooks::loadWallpaper, qv::hooks::dbName, qv::hooks::dbType,
                 qv::hooks::dbVersion, qv::hooks::disconnect, qv::hooks::setLoadPostalCode) = saved;
        KorvaneFunctions::CmdParams = savedParams;
        KorvaneFunctions::BatchMode = false;
        KorvaneFunctions::LastErrorNumber = 0;
        QApplication::processEvents();
    }

    // The status bar's text of a panel.
    static QString panel(const char* key) {
        return KorvaneMain::MainStatusBar() ? KorvaneMain::MainStatusBar()->panelText(QString::fromLatin1(key)) : QString();
    }
    static int icon(const char* key) {
        return KorvaneMain::MainStatusBar() ? KorvaneMain::MainStatusBar()->panelIcon(QString::fromLatin1(key)) : -99;
    }
    // The application log's text.
    QString log() const { return QString::fromUtf8(TempEnv::readFile(KorvaneFunctions::AppLogPath())); }

private:
    std::tuple<std::function<void(const QString&)>, std::function<void(const QString&)>, std::function<void(int)>,
               std::function<void()>, std::function<void()>, std::function<void()>,
               std::function<void(const QString&, const QString&, const QString&)>, std::function<qint32(QString&)>,
               std::function<void(int)>, std::function<void()>, std::function<void()>, std::function<QString()>,
               std::function<QString()>, std::function<qint32()>, std::function<void()>, std::function<void(bool)>>
        saved;
    KorvaneFunctions::ParamList savedParams;
};

}  // namespace qvtest
