/*
 * Passes status-bar lines to the shell, and announces a function that is not available with a beep
 * and a fixed message.
 */
#include "clients/ClientServices.h"
#include "base/Status.h"

#include "base/TextUtils.h"

namespace Clients {

void ClientStatus(const QString& text, int icon, int durationMs) {
    KorvaneFunctions::StatusText(text, icon, durationMs);
}

void ClientFonctionNonDispo() {
    KorvaneFunctions::DoBeep();
    ClientStatus(QStringLiteral("Cette fonction n'est pas disponible."), 6);
}

}  // namespace Clients
