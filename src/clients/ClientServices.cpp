#include "clients/ClientServices.h"
#include "base/Status.h"

#include "base/TextUtils.h"

namespace KorvaneAppData {

void ClientStatus(const QString& text, int icon, int durationMs) {
    qv::StatusText(text, icon, durationMs);
}

void ClientFonctionNonDispo() {
    KorvaneFunctions::DoBeep();
    ClientStatus(QStringLiteral("Cette fonction n'est pas disponible."), 6);
}

}  // namespace KorvaneAppData
