#pragma once
// Process-wide state set by the main window and read by the window procedures,
// the field validation and the update check.
#include <QString>

namespace KorvaneMain {

// "Main"/"AutoPosForm" is "0": ShowChildForm leaves new editors where they load.
inline bool AutoPosFormOff = false;
// "Main"/"InternetAutoConnect" is "1": the periodic timer asks the update service.
inline bool InternetAutoConnectOn = false;
// "Main"/"FlashOnError" is "1": fields in error blink.
inline bool FlashOnErrorOn = true;
// Tick counter of the periodic timer, 0 to 9; the first tick runs with 0.
inline qint16 TimerMaxTick = 0;

// Writes `text` to the application log once per process for each step that
// no subsystem provides yet, so the log tells what was left out.
void LogSkippedStep(const QString& step);
// Runs a command text through the installed interpreter (without one, the
// step is logged as skipped).
void RunCommandText(const QString& command);
// Ends the program through the installed shell, else at once.
void EndThroughShell(int code);

}  // namespace KorvaneMain

namespace KorvaneMain {

// The newest release announced by the update service, a negative failure code,
// or 0 before the first answer (and when the answer held no number).
inline qint32 NewestRelease = 0;
// The address of the newest version's installer.
inline QString NewestVersionText;

}  // namespace KorvaneMain
