#pragma once
// Process start-up: command line, folders, single-instance rule.
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QLockFile;

namespace KorvaneFunctions {

// Builds the process-wide state from the program's arguments (argv without
// the program name) and hands over to KorvaneStart. Returns false when the
// process must end now (second instance, fatal failure).
bool Main(const QStringList& arguments);
void ParseCommandLine();
QString GetUserDataPath();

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
}  // namespace KorvaneAppConfig

namespace qv::hooks {
// Chooses the connection (InitConnect); false ends the process.
inline std::function<bool()> initConnect;
// Shows the splash window and starts the loading sequence. Without it (no
// windows linked in) the command-line commands run at once.
inline std::function<void()> showSplash;
// Runs one command text (Exec).
inline std::function<void(const QString&)> exec;
}  // namespace qv::hooks
