#pragma once
// The services one part of the program asks of the parts built on top of it:
// the data layer's to the shell, the windows' to the data layer, the later
// subsystems' hand-overs. Each is an abstract class with one slot; the
// program's wiring (app/Wiring.cpp) installs an implementation in every slot
// before anything runs, and refuses to start when a slot stays empty. A
// caller reads the slot where it needs the service:
//
//   if (KorvaneFunctions::DataServices* data = KorvaneFunctions::services::data.get()) data->Connect();
//
// An empty slot only happens in a test that leaves the service out on
// purpose; the callers then do what they did before the service existed.
//
// A new subsystem that hands something over to a lower layer:
//   1. declares its interface and its slot in the header of the lowest layer
//      that calls it (this file for the shell, data/DataHooks.h for the data
//      layer, its own header otherwise), the slot named after the interface:
//        class AccountingExports { public: virtual ~AccountingExports() = default; ... };
//        namespace <Library>::services { inline ServiceSlot<AccountingExports> accounting{"AccountingExports"}; }
//   2. implements it in its own folder, in a plain class;
//   3. installs that class in app/Wiring.cpp, Wire().
// The wiring test (tests/app) fails until the third step is done.
#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

namespace KorvaneFunctions {

// What every slot has: its name, and whether it is filled. Slots list
// themselves when the program starts, so that the wiring can be checked.
class ServiceSlotBase {
public:
    explicit ServiceSlotBase(const char* name);
    ServiceSlotBase(const ServiceSlotBase&) = delete;
    ServiceSlotBase& operator=(const ServiceSlotBase&) = delete;

    QString name() const { return QString::fromLatin1(m_name); }
    virtual bool filled() const = 0;

protected:
    ~ServiceSlotBase() = default;

private:
    const char* m_name;
};

template <class Service>
class ServiceSlot final : public ServiceSlotBase {
public:
    using ServiceSlotBase::ServiceSlotBase;

    // The installed implementation; null only in a test that leaves it out.
    Service* get() const { return m_service; }
    // Puts an implementation in place (not owned: it outlives its use) and
    // gives back the one it replaces.
    Service* install(Service* service) { return std::exchange(m_service, service); }
    bool filled() const override { return m_service != nullptr; }

private:
    Service* m_service = nullptr;
};

// Every slot of the program.
const QList<const ServiceSlotBase*>& ServiceSlots();
// The names of the slots nobody filled, sorted.
QStringList MissingServices();

// ---- The data layer's services to the shell ----------------------------------

// The start-up sequence and the main window reach the database through these.
class DataServices {
public:
    virtual ~DataServices() = default;
    // Chooses the connection (InitConnect); false ends the process.
    virtual bool InitConnect() = 0;
    // Opens the chosen connection (KorvaneData::Connect).
    virtual void Connect() = 0;
    // Closes the shared connection at shutdown (KorvaneData::Disconnect).
    virtual void Disconnect() = 0;
    // The connection's display name (DBName), shown in the main window's title.
    virtual QString DBName() const = 0;
    // The connection's kind: "mysql", "psql", "msaccess", "sqlite" (DBType).
    virtual QString DBType() const = 0;
    // The database's schema version read at start-up (DBVersion).
    virtual qint32 DBVersion() const = 0;
    // The data module's LoadPostalCode flag, from the workstation setting.
    virtual void SetLoadPostalCode(bool on) = 0;
    // The start-up data load (KorvaneData::SplashLoadData).
    virtual void SplashLoadData() = 0;
    // Plug-ins and schema upgrade once the main window is up
    // (KorvaneData::SplashLoadInterf).
    virtual void SplashLoadInterf() = 0;
    // Site settings read when the main window loads (KorvaneData::MainLoadSettings).
    virtual void MainLoadSettings() = 0;
    // At every tick of the main window's periodic timer, with the tick
    // counter 0 to 9 (KorvaneData::MainTimerMax).
    virtual void MainTimerMax(int tick) = 0;
};

// What an error report takes from the data layer.
class ErrorReportServices {
public:
    virtual ~ErrorReportServices() = default;
    // The maker's web-service address of a path (GetWSURL); never fails.
    virtual QString WSURL(const QString& path) const = 0;
    // The user name of the current database connection.
    virtual QString DBUser() const = 0;
};

// ---- The data layer's windows ------------------------------------------------

class ConnectionWindows {
public:
    virtual ~ConnectionWindows() = default;
    // The connection chooser (FrmKorvaneConnection): fills the connection
    // parameters through ParseURLDB and DBUser/DBPassword; false when closed
    // without "Connexion".
    virtual bool ShowConnectionChooser() = 0;
    // The connection manager (FrmKorvaneConnectionManager), modal, without owner.
    virtual void ShowConnectionManager() = 0;
    // The user and the password a server connection lacks, asked together
    // (the password hidden as it is typed); false when the user cancels.
    virtual bool AskLogin(const QString& target, QString& user, QString& password) = 0;
};

// ---- The shell's services -----------------------------------------------------

// What the start-up, the data layer and the closing of the windows ask of the
// shell's windows and of the process.
class ShellServices {
public:
    virtual ~ShellServices() = default;
    // Shows the splash window, which runs the loading sequence.
    virtual void ShowSplash() = 0;
    // The status bar (base/Status.h says what each does).
    virtual void StatusText(const QString& text, int icon, int durationMs) = 0;
    virtual void StatusIcon(int icon) = 0;
    virtual void StatusProgress(double percent) = 0;
    virtual void StatusNormal() = 0;
    virtual void StatusPlugin(const QString& text) = 0;
    virtual void ShowComment(const QString& text) = 0;
    virtual void StatusRepaint() = 0;
    // The main window's background picture (LoadWallpaper).
    virtual void LoadWallpaper() = 0;
    // Loads the plug-in windows the settings name (KorvaneMain::LoadPlugins).
    virtual void LoadPlugins() = 0;
    // Ends the process with the exit code: leaves the running event loop, or
    // exits at once when none runs (the last step of UnloadAllForms).
    virtual void EndProcess(int exitCode) = 0;
    // Ends the process at once with the batch exit code (the connection
    // prompts' "Abandonner"). Where a test keeps the process, the caller
    // returns without going on.
    virtual void EndProgram() = 0;
};

// The command interpreter, as the splash and the main window hand it the
// command line's, the toolbar's and the ".tmr" file's commands.
class CommandInterpreter {
public:
    virtual ~CommandInterpreter() = default;
    // Runs one command text (Exec).
    virtual void Exec(const QString& command) = 0;
    // The business command dispatcher (AppExec).
    virtual void AppExec(const QString& command) = 0;
};

// The maker's update service, asked by the main window's timer.
class UpdateServices {
public:
    virtual ~UpdateServices() = default;
    // The newest release number, or a negative failure code; fills the
    // installer's address (GetNewVersion).
    virtual qint32 GetNewVersion(QString& installerAddress) = 0;
};

// ---- Later subsystems' hand-overs to the shell --------------------------------

// The backup window: the automatic ("/backup") and the manual backups.
class BackupServices {
public:
    virtual ~BackupServices() = default;
    // No while the program has no backup window: the backups are then not available.
    virtual bool HasBackupWindow() const = 0;
    // Shows the backup window, runs its StartBackup(comment, kinds, database
    // path) and closes it.
    virtual void StartBackup(const QString& comment, const QString& kinds, const QString& dbPath) = 0;
    // Clears what a backup killed part-way left behind (its temporary files).
    virtual void ClearLeftovers() {}
};

// The restores of a backup that a crash stopped part-way (maintenance).
class RestoreServices {
public:
    virtual ~RestoreServices() = default;
    // Completes or undoes them, in the data folder and, once the connection
    // is chosen, in the embedded database's folder, before anything there is
    // read; logs each one. The status bar's text for what it did ("" when
    // nothing) and its icon.
    virtual std::pair<QString, qint32> FinishInterruptedRestores() = 0;
};

namespace services {
inline ServiceSlot<DataServices> data{"DataServices"};
inline ServiceSlot<ErrorReportServices> errorReport{"ErrorReportServices"};
inline ServiceSlot<ConnectionWindows> connectionWindows{"ConnectionWindows"};
inline ServiceSlot<ShellServices> shell{"ShellServices"};
inline ServiceSlot<CommandInterpreter> commands{"CommandInterpreter"};
inline ServiceSlot<UpdateServices> update{"UpdateServices"};
inline ServiceSlot<BackupServices> backup{"BackupServices"};
inline ServiceSlot<RestoreServices> restore{"RestoreServices"};
}  // namespace services

}  // namespace KorvaneFunctions
