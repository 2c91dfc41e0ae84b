/*
 * Supplies the shell and the business windows with application content: credits, the work of a
 * timer tick, two site settings copied into KorvaneData globals, and fixed lists. In the category
 * and colour lists the position of a text is its meaning, so their order is part of the data.
 */
#include "data/AppConfig.h"
#include "base/Compat.h"
#include "data/SiteSettings.h"
#include "data/AppData.h"
#include "data/DataHooks.h"

#include "data/DateTexts.h"
#include "base/ErrorHandler.h"

namespace KorvaneData {

QString AppCredits() {
    return QStringLiteral("Planning : contrôles SGrid 2 et ImageList\r\n"
                          "     avec l'aimable autorisation de leur éditeur");
}

void MainTimerMax() {
    KorvaneFunctions::Trap("AppConfig.MainTimerMax", KorvaneFunctions::Propagate, {}, [&] {
        // Without an exchange service the tick does nothing.
        if (KorvaneData::ExchangeServices* exchanges = KorvaneData::services::exchanges.get()) exchanges->SuiviSMS();
    });
}

void MainLoadSettings() {
    KorvaneFunctions::Trap("AppConfig.MainLoadSettings", KorvaneFunctions::Propagate, {}, [&] {
        // Site options are stored as text. Without a stored value client numbers are 6 characters
        // long; the client import cuts the number from the chosen entry with this length.
        KorvaneData::LongueurNoClient = KorvaneFunctions::CInt(KorvaneData::GetBaseOption(QStringLiteral("LongueurNoClient"), QStringLiteral("6")));
        // Any number but 0 means sorted: GetList then orders by text, otherwise by entry id.
        KorvaneData::OrdonnerListe = KorvaneFunctions::CLng(KorvaneData::GetBaseOption(QStringLiteral("OrdonnerListe"), QStringLiteral("1"))) != 0;
    });
}

// Dropping empty texts shifts what follows: from "a", "", "b" the "b" moves from index 2 to 1, so
// an index in the result is not one in the input. Duplicates stay.
QStringList ComboItems(const QStringList& items) {
    QStringList out;
    for (const QString& s : items)
        if (!s.isEmpty()) out << s;
    return out;
}

// Converts first, then filters, so a value whose text is empty is dropped too.
QStringList ComboItems(const QVariantList& items) {
    QStringList texts;
    for (const QVariant& v : items) texts << KorvaneData::ValueText(v);
    return ComboItems(texts);
}

// The index is the stored category, so a new one goes at the end; that is why the aromatic
// additives sit at 13, apart from the other additives at 3 and 5 to 9.
QStringList GetValCategories() {
    return {QStringLiteral("Ne pas afficher"),
            QStringLiteral("Intro"),
            QStringLiteral("Constituants analytiques"),
            QStringLiteral("Additifs"),
            QStringLiteral("Constituants analytiques minéraux"),
            QStringLiteral("Additifs : vitamines"),
            QStringLiteral("Additifs : oligo-éléments"),
            QStringLiteral("Additifs : urée et dérivés"),
            QStringLiteral("Additifs : agents conservateurs"),
            QStringLiteral("Additifs : liants et antiagglomérants"),
            QStringLiteral("Mode d'emploi"),
            QStringLiteral("Mentions spéciales"),
            QStringLiteral("Recommandations"),
            QStringLiteral("Additifs : substances aromatiques")};
}

// Same order as the table in PaletteColor: 1 "Bleu" is the dark blue there and 9 "Bleu clair" the
// full one. Change both together.
QStringList GetColourNames() {
    return {QStringLiteral("Noir"),         QStringLiteral("Bleu"),        QStringLiteral("Vert"),
            QStringLiteral("Cyan"),         QStringLiteral("Rouge"),       QStringLiteral("Magenta"),
            QStringLiteral("Jaune"),        QStringLiteral("Blanc"),       QStringLiteral("Gris"),
            QStringLiteral("Bleu clair"),   QStringLiteral("Vert clair"),  QStringLiteral("Cyan clair"),
            QStringLiteral("Rouge clair"),  QStringLiteral("Magenta clair"), QStringLiteral("Jaune clair"),
            QStringLiteral("Blanc pur")};
}

}  // namespace KorvaneData
