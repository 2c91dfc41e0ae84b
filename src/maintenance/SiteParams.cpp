/*
 * Turns the site settings of one table into rows for display, turns an entry back into text to
 * store, and writes it. The kind code picks the conversion both ways, and an unlisted kind passes
 * through as plain text. Each row read keeps its stored text beside the shown one, because a save
 * hands that text back and goes through only if the database still holds it. Shown dates can also
 * be parsed back to fill a date field.
 */
#include "maintenance/SiteParams.h"

#include "base/Compat.h"
#include "base/TextUtils.h"
#include "data/DateTexts.h"
#include "data/SqlRunner.h"
#include "data/Transaction.h"
#include "base/ErrorHandler.h"

#include <QScopeGuard>

using namespace KorvaneFunctions;
using KorvaneFunctions::Decimales;

namespace Maintenance {

namespace {

QString wholeText(double value) { return CStr(qint64(Round(value))); }
QString decimalText(double value) { return CStr(CSng(value)); }

}  // namespace

QString ShownSiteValue(const QString& kind, const QString& stored) {
    // Only the exact text "1" shows "Oui"; empty text shows "Non" like "0" does.
    if (kind == QLatin1String("1")) return stored == QLatin1String("1") ? QStringLiteral("Oui") : QStringLiteral("Non");
    if (kind == QLatin1String("3") || kind == QLatin1String("4")) {
        // Answered before CDbl, since empty text is no number.
        if (stored.isEmpty()) return QStringLiteral("0");
        const double v = CDbl(Decimales(stored));
        return kind == QLatin1String("3") ? wholeText(v) : decimalText(v);
    }
    if (kind == QLatin1String("5") || kind == QLatin1String("6")) return CStr(KorvaneData::StrToDate(stored));
    return stored;
}

void ReadSiteParams(const std::function<void(const SiteParamRow&)>& add) {
    KorvaneData::RecordSet rs =
        KorvaneData::OpenReq(QStringLiteral("SELECT * FROM parametre WHERE descparam <> '' ORDER BY idparam"));
    // The guard also closes the record set when a faulty value or the callback throws in mid-loop.
    auto close = qScopeGuard([&] { KorvaneData::CloseRs(rs); });
    while (!rs.Eof()) {
        SiteParamRow row;
        row.name = rs.Field(QStringLiteral("nomparam")).toString();
        row.label = rs.Field(QStringLiteral("descparam")).toString();
        // Trimmed because the kind is compared with one-character codes, which a padded value
        // would not equal.
        row.kind = rs.Field(QStringLiteral("typeparam")).toString().trimmed();
        row.stored = rs.Field(QStringLiteral("valeurparam")).toString();
        row.shown = ShownSiteValue(row.kind, row.stored);
        add(row);
        rs.MoveNext();
    }
}

SiteParamEdit EditedSiteValue(const QString& kind, const QVariant& entered) {
    if (kind == QLatin1String("1")) {
        const bool yes = entered.toInt() != 0;
        return {yes ? QStringLiteral("Oui") : QStringLiteral("Non"), yes ? QStringLiteral("1") : QStringLiteral("0")};
    }
    if (kind == QLatin1String("3") || kind == QLatin1String("4")) {
        const double v = CDbl(Decimales(entered.toString()));
        // The rounded text is stored as well as shown: 2.7 entered for kind "3" is saved as "3".
        const QString text = kind == QLatin1String("3") ? wholeText(v) : decimalText(v);
        return {text, text};
    }
    if (kind == QLatin1String("5") || kind == QLatin1String("6")) {
        const QDateTime when = entered.toDateTime();
        // Both kinds show the same full text; only the stored form depends on the kind.
        return {CStr(when), KorvaneData::DateToStr(when, kind == QLatin1String("5") ? 8 : 12)};
    }
    return {entered.toString(), entered.toString()};
}

void SaveSiteValue(const QString& name, const QString& read, const QString& value) {
    Trap("Maintenance.SaveSiteValue", Propagate, {name, value}, [&] {
        // The transaction is opened inside the retried body, so another attempt locks and reads
        // the row afresh.
        KorvaneData::RetryOnConflict([&](int) {
            KorvaneData::Transaction t;
            if (!KorvaneData::LockRow(QStringLiteral("parametre"), QStringLiteral("nomparam"), name))
                KorvaneData::RefusAutrePoste(SiteValueGoneText);
            // The row the site reads (a key held twice: the first), as the window listed it.
            KorvaneData::RecordSet rs = KorvaneData::OpenReq(
                QStringLiteral("SELECT valeurparam FROM parametre WHERE nomparam = ? ORDER BY idparam"), {name});
            // Converted with toString as in ReadSiteParams, so an untouched value, even a null
            // one, compares equal to the listed text.
            const QString now = rs.Eof() ? QString() : rs.Field(0).toString();
            KorvaneData::CloseRs(rs);
            if (now != read) KorvaneData::RefusAutrePoste(SiteValueChangedText);
            KorvaneData::Execute(QStringLiteral("UPDATE parametre SET valeurparam = ? WHERE nomparam = ?"), {value, name});
            t.Commit();
        });
    });
}

}  // namespace Maintenance

namespace Maintenance {

QDateTime ShownSiteDate(const QString& shown) {
    // The whole text must match a format: "05/03/2024 14:30" fails the first and fits the second,
    // while a bare date gets midnight.
    for (const char* format : {"dd/MM/yyyy HH:mm:ss", "dd/MM/yyyy HH:mm", "dd/MM/yyyy"}) {
        const QDateTime when = QDateTime::fromString(shown, QString::fromLatin1(format));
        if (when.isValid()) return when;
    }
    return QDateTime(QDate(2000, 1, 1), QTime(0, 0));
}

}  // namespace Maintenance
