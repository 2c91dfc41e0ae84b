#pragma once
// The shell's services as the program provides them: the splash window, the
// status bar, the wallpaper, the end of the process and the command interpreter.
#include "base/Services.h"

namespace KorvaneMain {

class ShellLayer final : public KorvaneFunctions::ShellServices, public KorvaneFunctions::CommandInterpreter {
public:
    void ShowSplash() override;
    void StatusText(const QString& text, int icon, int durationMs) override;
    void StatusIcon(int icon) override;
    void StatusProgress(double percent) override;
    void StatusNormal() override;
    void StatusPlugin(const QString& text) override;
    void ShowComment(const QString& text) override;
    void StatusRepaint() override;
    void LoadWallpaper() override;
    void LoadPlugins() override;
    void EndProcess(int exitCode) override;
    void EndProgram() override;

    void Exec(const QString& command) override;
    void AppExec(const QString& command) override;
};

}  // namespace KorvaneMain
