#pragma once
// Services for one scope of a test (base/Services.h): a slot filled with a
// fake, or left out on purpose, and the previous occupant put back at scope
// end. The fakes answer with what the test sets, and do nothing (or give an
// empty answer) for what it leaves unset.
//
//   qvtest::FakeShellServices shell;
//   shell.statusText = [&](const QString& text, int, int) { texts << text; };
//   qvtest::ScopedService installed(KorvaneFunctions::services::shell, &shell);
//   qvtest::ScopedService noData(KorvaneFunctions::services::data, nullptr);   // left out
#include "base/Services.h"
#include "shell/Plugins.h"
#include "shell/StatusBar.h"

#include <functional>
#include <type_traits>

namespace qvtest {

// Whatever the test installs in the slot meanwhile, the scope's end puts back
// what was there before it.
template <class Service>
class ScopedService {
public:
    ScopedService(KorvaneFunctions::ServiceSlot<Service>& slot, std::type_identity_t<Service>* service)
        : m_slot(slot), m_previous(slot.install(service)) {}
    ~ScopedService() { m_slot.install(m_previous); }
    ScopedService(const ScopedService&) = delete;
    ScopedService& operator=(const ScopedService&) = delete;

private:
    KorvaneFunctions::ServiceSlot<Service>& m_slot;
    Service* m_previous;
};

class FakeShellServices : public KorvaneFunctions::ShellServices {
public:
    std::function<void()> showSplash;
    std::function<void(const QString& text, int icon, int durationMs)> statusText;
    std::function<void(const QString& text)> statusPlugin;
    std::function<void()> loadWallpaper;
    std::function<void(int exitCode)> endProcess;
    std::function<void()> endProgram;

    void ShowSplash() override { call(showSplash); }
    // Recorded where the test sets statusText; else, like the rest of the bar,
    // drawn as the program draws it (nothing without a main window).
    void StatusText(const QString& text, int icon, int durationMs) override {
        if (statusText)
            statusText(text, icon, durationMs);
        else
            KorvaneMain::StatusText(text, icon, qint16(qBound(-32768, durationMs, 32767)));
    }
    void StatusIcon(int icon) override { KorvaneMain::StatusIcon(icon); }
    void StatusProgress(double percent) override { KorvaneMain::StatusProgress(percent); }
    void StatusNormal() override { KorvaneMain::StatusNormal(); }
    // Recorded where the test sets statusPlugin, as statusText.
    void StatusPlugin(const QString& text) override {
        if (statusPlugin)
            statusPlugin(text);
        else
            KorvaneMain::StatusPlugin(text);
    }
    void ShowComment(const QString& text) override { KorvaneMain::ShowComment(text); }
    void StatusRepaint() override {}
    void LoadWallpaper() override { call(loadWallpaper); }
    // The real plug-ins, as the program loads them.
    void LoadPlugins() override { KorvaneMain::LoadPlugins(); }
    void EndProcess(int exitCode) override { call(endProcess, exitCode); }
    void EndProgram() override { call(endProgram); }

private:
    template <class F, class... Args>
    static void call(const F& f, Args&&... args) {
        if (f) f(std::forward<Args>(args)...);
    }
};

class FakeCommandInterpreter : public KorvaneFunctions::CommandInterpreter {
public:
    std::function<void(const QString&)> exec;
    std::function<void(const QString&)> appExec;

    void Exec(const QString& command) override {
        if (exec) exec(command);
    }
    void AppExec(const QString& command) override {
        if (appExec) appExec(command);
    }
};

class FakeDataServices : public KorvaneFunctions::DataServices {
public:
    // Answers.
    bool initConnect = true;
    QString dbName, dbType;
    qint32 dbVersion = 0;
    // What each call does besides.
    std::function<void()> connect, disconnect, splashLoadData, splashLoadInterf, mainLoadSettings;
    std::function<void(int tick)> mainTimerMax;
    std::function<void(bool on)> setLoadPostalCode;

    bool InitConnect() override { return initConnect; }
    void Connect() override { call(connect); }
    void Disconnect() override { call(disconnect); }
    QString DBName() const override { return dbName; }
    QString DBType() const override { return dbType; }
    qint32 DBVersion() const override { return dbVersion; }
    void SetLoadPostalCode(bool on) override {
        if (setLoadPostalCode) setLoadPostalCode(on);
    }
    void SplashLoadData() override { call(splashLoadData); }
    void SplashLoadInterf() override { call(splashLoadInterf); }
    void MainLoadSettings() override { call(mainLoadSettings); }
    void MainTimerMax(int tick) override {
        if (mainTimerMax) mainTimerMax(tick);
    }

private:
    static void call(const std::function<void()>& f) {
        if (f) f();
    }
};

class FakeErrorReport : public KorvaneFunctions::ErrorReportServices {
public:
    std::function<QString(const QString& path)> wsUrl;
    QString dbUser;

    QString WSURL(const QString& path) const override { return wsUrl ? wsUrl(path) : QString(); }
    QString DBUser() const override { return dbUser; }
};

class FakeConnectionWindows : public KorvaneFunctions::ConnectionWindows {
public:
    // Unset, the chooser answers as if closed without "Connexion".
    std::function<bool()> showChooser;
    std::function<void()> showManager;

    // Unset, the login is cancelled.
    std::function<bool(const QString& target, QString& user, QString& password)> askLogin;

    bool ShowConnectionChooser() override { return showChooser && showChooser(); }
    void ShowConnectionManager() override {
        if (showManager) showManager();
    }
    bool AskLogin(const QString& target, QString& user, QString& password) override {
        return askLogin && askLogin(target, user, password);
    }
};

class FakeBackup : public KorvaneFunctions::BackupServices {
public:
    bool hasWindow = true;
    std::function<void(const QString& comment, const QString& kinds, const QString& dbPath)> startBackup;

    bool HasBackupWindow() const override { return hasWindow; }
    void StartBackup(const QString& comment, const QString& kinds, const QString& dbPath) override {
        if (startBackup) startBackup(comment, kinds, dbPath);
    }
};

}  // namespace qvtest
