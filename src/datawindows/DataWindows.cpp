/*
 * Forwards the connection service's calls to this folder's windows and asks for a login in a small
 * modal dialog.
 */
#include "datawindows/DataWindows.h"

#include "base/UiServices.h"
#include "shell/Saisie.h"

namespace DataWindows {

// The qualified name picks the namespace's free function; unqualified, the method would call
// itself endlessly.
bool DataWindowsService::ShowConnectionChooser() { return DataWindows::ShowConnectionChooser(); }

void DataWindowsService::ShowConnectionManager() { ShowConnectionManagerWindow(); }

bool DataWindowsService::AskLogin(const QString& target, QString& user, QString& password) {
    Saisie dlg;
    dlg.setWindowTitle(QStringLiteral("Connexion à « %1 »").arg(target));
    dlg.Add(QStringLiteral("Nom d'utilisateur"), Saisie::Text, user, 0, QStringLiteral("noempty"));
    dlg.Add(QStringLiteral("Mot de passe"), Saisie::Password, password);
    // Fields count from 1 in Add order: 2 is the password.
    dlg.SetFocusField(dlg.Control(user.isEmpty() ? 1 : 2));
    KorvaneFunctions::ShowModal(dlg);
    if (!dlg.OK()) return false;
    user = dlg.Value(1).toString().trimmed();
    password = dlg.Value(2).toString();
    return !user.isEmpty();
}

}  // namespace DataWindows
