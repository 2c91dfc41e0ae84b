#pragma once
// Process start-up: command line, folders, single-instance rule.
#include <QString>
#include <QStringList>
#include <memory>

class QLockFile;
class QWidget;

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
// Per-window hook of InitForm: the hand cursor on the window's buttons, check
// boxes and option buttons.
void FrmLoad(QWidget* window);
}  // namespace KorvaneAppConfig
