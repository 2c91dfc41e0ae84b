#pragma once
// What the data layer asks of the windows and of the shell, set by whoever
// provides them. Each is optional: unset, the data layer does without.
// (The connection manager is the shell's hooks::showConnectionManager,
// shell/ShellUtils.h.)
#include <QString>
#include <functional>

namespace qv::hooks {

// The connection chooser (FrmKorvaneConnection): fills the connection
// parameters through ParseURLDB and DBUser/DBPassword; false when closed
// without "Connexion". Unset: InitConnect opens connection `Default` (else 1).
inline std::function<bool()> showConnectionChooser;
// The status bar's message: text, icon number, how long it stays (ms).
inline std::function<void(const QString& text, int icon, int durationMs)> statusText;
// Ends the process at once (the connection prompts' "Abandonner"). Unset: exit().
// Tests set it to record the end; the caller then returns without going on.
inline std::function<void()> endProgram;

}  // namespace qv::hooks

namespace qv {
// Ends the program through hooks::endProgram, with the batch exit code.
void EndProgram();
}  // namespace qv
