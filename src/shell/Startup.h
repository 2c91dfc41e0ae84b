#pragma once
// Process start-up: command line, folders, single-instance rule.
#include <QLocale>
#include <QString>
#include <QStringList>
#include <memory>

class QLockFile;
class QWidget;

namespace KorvaneMain {

// The process's arguments one by one (ProcessCommandLine joins them): a value
// given in quotes with its blanks stays one word.
inline QStringList ProcessArguments;

// Builds the process-wide state from the program's arguments (argv without
// the program name) and hands over to KorvaneStart. Returns false when the
// process must end now (second instance, fatal failure).
bool Main(const QStringList& arguments);
// Fills CmdParams; "/executebatch" with its command sets batch mode, before
// any connection. False when a switch lacks its value and nobody is there to
// read the box: the error is logged and the run must end with a failure.
bool ParseCommandLine();
// The workstation's decimal separator from its number settings: "," or ".";
// a workstation with none (the C locale, LANG unset) or another mark gets ",".
QString WorkstationDecimalSeparator(const QLocale& numbers);
QString GetUserDataPath();
// Before the QApplication is made: a batch, script or backup run started
// without any display (a scheduled job on a server) takes the offscreen
// platform instead of aborting. Yes when it did.
bool ChooseHeadlessPlatform(const QStringList& arguments);
// Closing, hiding or showing windows never ends the process (a backup hides
// the main window while a client's window waits with what was typed): only
// the program's own ways out do, the main window's close with its questions,
// the end of a batch, script or backup run, a connection given up.
void EndOnlyWhenAsked();

}  // namespace KorvaneMain

namespace KorvaneMain {
// What the start-up did to restores a crash had stopped part-way, for the
// status bar once the main window shows ("" when nothing), and its icon.
inline QString RestoreNotice;
inline qint32 RestoreNoticeIcon = 0;
// Application identity, single-instance rule, connection choice, splash.
bool KorvaneStart();
// The lock that keeps a second instance out; released at process end.
QLockFile* InstanceLock();
// Why the lock could not be taken, in French: another instance, or what the
// data folder refused (read-only, full, missing).
QString LockRefusal(const QLockFile& lock);
}  // namespace KorvaneMain

namespace KorvaneMain {
void AppInit();
// Per-window hook of InitForm: the hand cursor on the window's buttons, check
// boxes and option buttons.
void FrmLoad(QWidget* window);
}  // namespace KorvaneMain
