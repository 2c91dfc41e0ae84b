#pragma once
// The data layer's windows and what opens them.
//
//   chooser (FrmKorvaneConnection)           InitConnect, through hooks::showConnectionChooser
//   manager (FrmKorvaneConnectionManager)    ShowConnectionManager, through hooks::showConnectionManager
//   SQL console (FrmKorvaneSQL)              ShowSQLConsole()   (command "sql")
//   user manager (FrmKorvaneUserManager)     ShowUserManager()  (commands "users", "utilisateurs"...)
namespace KorvaneData {

// Sets the hooks of the chooser and the connection manager; called once at start-up.
void InstallDataWindows();

bool ShowConnectionChooser();
void ShowConnectionManagerWindow();
void ShowSQLConsole();
void ShowUserManager();

}  // namespace KorvaneData
