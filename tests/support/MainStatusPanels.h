#pragma once
// The main window's status bar, for tests of windows that write to it: the
// panels they use, installed as the main one while this lives.
#include "FakeServices.h"
#include "shell/StatusBar.h"

#include <QWidget>

namespace qvtest {

class MainStatusPanels {
public:
    explicit MainStatusPanels(bool progress = false) : panels(new KorvaneMain::StatusPanels(&m_surface)) {
        panels->addPanel("ICON", QString(), -1, 20, false, false);
        panels->addPanel("MAIN", QString(), -1, 100, true, false);
        if (progress) panels->addPanel("PGB", QString(), -1, 20, false, false);
        KorvaneMain::MainStatusBar() = panels;
    }
    ~MainStatusPanels() { KorvaneMain::MainStatusBar() = nullptr; }
    MainStatusPanels(const MainStatusPanels&) = delete;
    MainStatusPanels& operator=(const MainStatusPanels&) = delete;

private:
    QWidget m_surface;  // before the panels, which it owns
    // Code below the shell writes to the bar through the shell's service: where
    // the test installs none, one that draws on these panels stands in.
    FakeShellServices m_shell;
    ScopedService<KorvaneFunctions::ShellServices> m_installed{KorvaneFunctions::services::shell,
                                                 KorvaneFunctions::services::shell.get() ? KorvaneFunctions::services::shell.get() : &m_shell};

public:
    KorvaneMain::StatusPanels* const panels;
};

}  // namespace qvtest
