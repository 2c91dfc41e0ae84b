#pragma once
// The data layer's windows and what opens them.
//
//   chooser (FrmKorvaneConnection)           InitConnect, through KorvaneFunctions::ConnectionWindows
//   manager (FrmKorvaneConnectionManager)    ShowConnectionManager, through KorvaneFunctions::ConnectionWindows
//   SQL console (FrmKorvaneSQL)              ShowSQLConsole()   (command "sql")
//   user manager (FrmKorvaneUserManager)     ShowUserManager()  (commands "users", "utilisateurs"...)
#include "base/Services.h"

namespace DataWindows {

// The chooser and the connection manager, for InitConnect and the shell.
class DataWindowsService final : public KorvaneFunctions::ConnectionWindows {
public:
    bool ShowConnectionChooser() override;
    void ShowConnectionManager() override;
    bool AskLogin(const QString& target, QString& user, QString& password) override;
};

bool ShowConnectionChooser();
void ShowConnectionManagerWindow();
void ShowSQLConsole();
void ShowUserManager();

}  // namespace DataWindows
