#pragma once
// Process start-up: command line, folders, single-instance rule.
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QLockFile;
class QWidget;

namespace KorvaneFunctions {

// The process's arguments one by one (ProcessCommandLine joins them): a value
// given in quotes with its blanks stays one word.
inline QStringList ProcessArguments;

// Builds the process-wide state from the program's arguments (argv without
// the program name) and hands over to KorvaneStart. Returns false when the
// process must end now (second instance, fatal failure).
bool Main(const QStringList& arguments);
void ParseCommandLine();
QString GetUserDataPath();
// Before the QApplication is made: a batch, script or backup run started
// without any display (a scheduled job on a server) takes the offscreen
// platform instead of aborting. Yes when it did.
bool ChooseHeadlessPlatform(const QStringList& arguments);

}  // namespace KorvaneFunctions

namespace KorvaneMain {
// Application identity, single-instance rule, connection choice, splash.
bool KorvaneStart();
// The lock that keeps a second instance out; released at process end.
QLockFile* InstanceLock();
}  // namespace KorvaneMain

namespace KorvaneAppConfig {
void AppInit();
// Called at the end of a successful connection and when the splash loads.
void AppConnected();
// Per-window hook of InitForm: the hand cursor on the window's buttons, check
// boxes and option buttons.
void FrmLoad(QWidget* window);
}  // namespace KorvaneAppConfig

namespace qv::hooks {
// Chooses the connection (InitConnect); false ends the process.
inline std::function<bool()> initConnect;
// Shows the splash window and starts the loading sequence. Without it (no
// windows linked in) the command-line commands run at once.
inline std::function<void()> showSplash;
// Runs one command text (Exec).
inline std::function<void(const QString&)> exec;

// The loading sequence and the main window reach the data layer and the later
// subsystems through these; an unset one is skipped with a line in the log.
// Opens the chosen connection (KorvaneData::Connect).
inline std::function<void()> connect;
// The start-up data load (KorvaneAppConfig::SplashLoadData).
inline std::function<void()> splashLoadData;
// Plug-ins and schema upgrade once the main window is up
// (KorvaneAppConfig::SplashLoadInterf). Unset: the shell loads the plug-ins
// itself, unless in safe mode.
inline std::function<void()> splashLoadInterf;
// The automatic backup ("/backup"): shows the backup window, runs its
// StartBackup(comment, kinds, database path) and closes it.
inline std::function<void(const QString& comment, const QString& kinds, const QString& dbPath)> startBackup;
// The business command dispatcher (AppExec): the ".tmr" lines go there directly.
inline std::function<void(const QString&)> appExec;
// The update check (GetNewVersion): the newest release number, or a negative
// failure code; fills the installer's address.
inline std::function<qint32(QString& newestVersionText)> getNewVersion;
// Called at every tick of the main window's periodic timer with the tick
// counter (0 to 9) (KorvaneAppConfig::MainTimerMax).
inline std::function<void(int tick)> mainTimerMax;
// Site settings read when the main window loads (KorvaneAppConfig::MainLoadSettings).
inline std::function<void()> mainLoadSettings;
// The main window's background picture (LoadWallpaper).
inline std::function<void()> loadWallpaper;
// The connection's display name (DBName), shown in the main window's title.
inline std::function<QString()> dbName;
// The connection's kind: "mysql", "psql", "msaccess", "sqlite" (DBType).
inline std::function<QString()> dbType;
// The database's schema version read at start-up (DBVersion).
inline std::function<qint32()> dbVersion;
// Closes the shared connection at shutdown (KorvaneData::Disconnect).
inline std::function<void()> disconnect;
// The data module's LoadPostalCode flag, from the workstation setting.
inline std::function<void(bool)> setLoadPostalCode;
}  // namespace qv::hooks
