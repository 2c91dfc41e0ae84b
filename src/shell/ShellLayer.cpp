/*
 * Implements the shell and command interfaces of base/Services.h, mostly by passing each call to
 * the shell's free function of the same name, so callers need only the interfaces.
 */
#include "shell/ShellLayer.h"

#include "shell/Commands.h"
#include "base/ErrorHandler.h"
#include "shell/FormRegistry.h"
#include "shell/FrmKorvaneSplash.h"
#include "shell/Plugins.h"
#include "shell/StatusBar.h"
#include "shell/SystemCommands.h"

#include <cstdlib>

namespace KorvaneMain {

void ShellLayer::ShowSplash() {
    auto* splash = new FrmKorvaneSplash;
    // Nothing here keeps the pointer, so closing the window is what frees it.
    splash->setAttribute(Qt::WA_DeleteOnClose);
    splash->show();
}

void ShellLayer::StatusText(const QString& text, int icon, int durationMs) {
    // Clamped because the status bar takes 16 bits: 60000 ms becomes 32767 instead of wrapping to
    // -5536.
    KorvaneMain::StatusText(text, icon, qint16(qBound(-32768, durationMs, 32767)));
}

// The KorvaneMain:: prefix picks the free function; without it the method would find its own name
// and call itself.
void ShellLayer::StatusIcon(int icon) { KorvaneMain::StatusIcon(icon); }

void ShellLayer::StatusProgress(double percent) { KorvaneMain::StatusProgress(percent); }

void ShellLayer::StatusNormal() { KorvaneMain::StatusNormal(); }

void ShellLayer::StatusPlugin(const QString& text) { KorvaneMain::StatusPlugin(text); }

void ShellLayer::ShowComment(const QString& text) { KorvaneMain::ShowComment(text); }

void ShellLayer::StatusRepaint() {
    if (KorvaneMain::StatusPanels* bar = MainStatusBar()) bar->repaint();
}

void ShellLayer::LoadWallpaper() { KorvaneMain::LoadWallpaper(); }

void ShellLayer::LoadPlugins() { KorvaneMain::LoadPlugins(); }

void ShellLayer::EndProcess(int exitCode) { KorvaneMain::EndProcess(exitCode); }

void ShellLayer::EndProgram() { std::exit(KorvaneFunctions::BatchExitCode()); }

void ShellLayer::Exec(const QString& command) { KorvaneMain::Exec(command); }

void ShellLayer::AppExec(const QString& command) { KorvaneMain::AppExec(command); }

}  // namespace KorvaneMain
