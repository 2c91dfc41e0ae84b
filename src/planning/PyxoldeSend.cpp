/*
 * Joins identifiers into relative paths, then sends one and reduces the reply to a success flag
 * and a message; the path builders check nothing, so Chiffres has to come before them.
 */
#include "planning/PyxoldeSend.h"

#include "base/HttpGet.h"
#include "data/SiteSettings.h"
#include "shell/ShellUtils.h"

namespace Planning {

bool Chiffres(const QString& text) {
    // Without this an empty text would pass, as the loop finds nothing to refuse.
    if (text.isEmpty()) return false;
    // Plain 0 to 9 only: QChar::isDigit would also accept other scripts' digits.
    for (QChar c : text)
        if (c < u'0' || c > u'9') return false;
    return true;
}

QString CheminPlanning(const QString& idplanning) { return QStringLiteral("/planning/pyxoldeenvoi/id/") + idplanning; }

QString CheminFab(const QString& idfab, const QString& idproduit) {
    return QStringLiteral("/fab/pyxoldeenvoi/id/") + idfab + QStringLiteral("/idproduit/") + idproduit;
}

QString CheminProduit(const QString& idproduit) { return QStringLiteral("/produit/pyxoldeenvoi/id/") + idproduit + QStringLiteral("/unique/1"); }

EnvoiPyxolde EnvoyerPyxolde(const QString& chemin) {
    // Read again at each sending: the setting may change while the editor is open.
    const QString base = KorvaneData::GetBaseOption(QStringLiteral("QuivertonWebBaseURL"), QString());
    // No separator is added here: the paths built above start with their own slash.
    const QString reponse =
        KorvaneFunctions::HTTPGet(base + chemin, QStringLiteral("Korvane"), false, KorvaneFunctions::HttpText::Utf8);
    EnvoiPyxolde e;
    e.ok = KorvaneMain::WSReplyOK(reponse);
    if (!e.ok) e.message = KorvaneMain::WSReplyMessage(reponse);
    return e;
}

}  // namespace Planning
