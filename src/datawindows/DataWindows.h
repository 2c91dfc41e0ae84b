#pragma once
// The data layer's windows and what opens them.
//
//   chooser (FrmKorvaneConnection)           InitConnect, through qv::ConnectionWindows
//   manager (FrmKorvaneConnectionManager)    ShowConnectionManager, through qv::ConnectionWindows
//   SQL console (FrmKorvaneSQL)              ShowSQLConsole()   (command "sql")
//   user manager (FrmKorvaneUserManager)     ShowUserManager()  (commands "users", "utilisateurs"...)
#include "base/Services.h"

namespace KorvaneData {

// The chooser and the connection manager, for InitConnect and the shell.
class DataWindows final : public qv::ConnectionWindows {
public:
    bool ShowConnectionChooser() override;
    void ShowConnectionManager() override;
};

bool ShowConnectionChooser();
void ShowConnectionManagerWindow();
void ShowSQLConsole();
void ShowUserManager();

}  // namespace KorvaneData
