#pragma once
// The main window's status bar, for tests of windows that write to it: the
// panels they use, installed as the main one while this lives.
#include "shell/StatusBar.h"

#include <QWidget>

namespace qvtest {

class MainStatusPanels {
public:
    explicit MainStatusPanels(bool progress = false) : panels(new qv::StatusPanels(&m_surface)) {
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

public:
    qv::StatusPanels* const panels;
};

}  // namespace qvtest
