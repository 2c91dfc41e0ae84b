#include "data/SiteSettings.h"

#include "data/DateTexts.h"
#include "data/Connection.h"
#include "data/SqlRunner.h"
#include "data/Transaction.h"
#include "base/AppState.h"
#include "base/ErrorHandler.h"
#include "base/KvError.h"
#include "base/Compat.h"
#include "base/UiServices.h"

namespace KorvaneData {

using KorvaneFunctions::Propagate;
using KorvaneFunctions::Trap;

namespace {

constexpr qint32 kInvalidUseOfNull = 94;

QString joinUrl(const QString& base, const QString& path) {
    return base.endsWith(QLatin1Char('/')) ? base + path : base + QLatin1Char('/') + path;
}

// The address used by error reports: read without the error chain (a report
// about a failing database must not fail again on the same database), falling
// back to the last address read, then to the built-in one.
QString quietWsUrl(const QString& path) {
    static QString lastBase = DefaultWSBaseURL;
    static bool busy = false;
    if (!busy && DBConnection().isOpen()) {
        busy = true;
        try {
            QSqlQuery q = KorvaneData::ExecOn(DBConnection(), QStringLiteral("SELECT valeurparam FROM parametre WHERE nomparam = ? ORDER BY idparam;"),
                                     {QStringLiteral("WSBaseURL")});
            lastBase = q.next() && !q.value(0).isNull() ? q.value(0).toString() : DefaultWSBaseURL;
        } catch (...) {
            // No settings table to read: keep the last address known.
        }
        busy = false;
    }
    return joinUrl(lastBase, path);
}

}  // namespace

QString GetBaseOption(const QString& name, const QString& def) {
    return Trap("KorvaneData.GetBaseOption", Propagate, {name, def}, [&] {
        // Read at each call: another workstation may have changed the row.
        // Ordered so that a duplicated key reads the same row on every server.
        RecordSet rs = OpenReq(QStringLiteral("SELECT valeurparam FROM parametre WHERE nomparam = ? ORDER BY idparam;"), {name});
        std::optional<QVariant> v;
        if (!rs.Eof()) v = rs.Field(0);
        CloseRs(rs);
        if (!v) return def;
        if (v->isNull()) KorvaneFunctions::Raise(kInvalidUseOfNull, QStringLiteral("Utilisation incorrecte de Null"));
        return ValueText(*v);
    });
}

int StoredVersion(int current) {
    RecordSet rs = OpenReq(QStringLiteral("SELECT valeurparam FROM parametre WHERE nomparam = ? ORDER BY idparam;"), {QStringLiteral("Version")});
    if (rs.Eof()) return current;
    const QVariant v = rs.Field(0);
    CloseRs(rs);
    QString text = v.isNull() ? QString() : ValueText(v);
    if (!v.isNull()) {
        try {
            return KorvaneFunctions::CInt(text);
        } catch (const KorvaneFunctions::KvError&) {
        }
    }
    // One line, whatever the row holds.
    text = text.simplified();
    if (text.size() > 40) text = text.left(40) + QStringLiteral("…");
    const QString why = QStringLiteral("La version de la base de données (« %1 ») n'est pas un nombre : le programme ne peut pas travailler sur cette base.")
                            .arg(v.isNull() ? QStringLiteral("NULL") : text);
    KorvaneFunctions::LastErrorNumber = KorvaneFunctions::Err::TypeMismatch;
    KorvaneFunctions::EndReason(why, KorvaneFunctions::AppTitle);
    // Without trapping (/debug) the failure itself goes up, for the debugger.
    if (!KorvaneFunctions::TrapErrors) KorvaneFunctions::Raise(KorvaneFunctions::Err::TypeMismatch, why);
    throw KorvaneFunctions::KvError(KorvaneFunctions::Err::PassUpMarker, QString());
}

bool SetBaseOption(const QString& name, const QString& value) {
    return Trap("KorvaneData.SetBaseOption", Propagate, {name, value}, [&] {
        // "Found rows" on every engine: an unchanged value still counts as its
        // row, which MySQL only reports when the connection asks for it.
        const qint32 rows = GetCount(QStringLiteral("SELECT COUNT(*) FROM parametre WHERE nomparam = ?;"), {name});
        Execute(QStringLiteral("UPDATE parametre SET valeurparam = ? WHERE nomparam = ?;"), {value, name});
        return rows == 1;
    });
}

bool HoldMarker(const QString& name) { return LockShared(QStringLiteral("parametre"), QStringLiteral("nomparam"), name); }

bool LockMarker(const QString& name) { return LockRow(QStringLiteral("parametre"), QStringLiteral("nomparam"), name); }

QString GetWSURL(const QString& path) {
    return Trap("KorvaneData.GetWSURL", Propagate, {path},
                [&] { return joinUrl(GetBaseOption(QStringLiteral("WSBaseURL"), DefaultWSBaseURL), path); });
}

QString WSURLForReports(const QString& path) { return quietWsUrl(path); }

}  // namespace KorvaneData
