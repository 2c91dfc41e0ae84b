#include "data/SiteSettings.h"

#include "data/DateTexts.h"
#include "data/LookupSql.h"
#include "shell/AppState.h"
#include "shell/ErrorHandler.h"
#include "shell/KvError.h"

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
    if (!busy) {
        busy = true;
        try {
            const auto v = Sql::FirstValue(QStringLiteral("SELECT valeurparam FROM parametre WHERE nomparam = ? ORDER BY idparam;"),
                                           {QStringLiteral("WSBaseURL")});
            lastBase = v && !v->isNull() ? v->toString() : DefaultWSBaseURL;
        } catch (...) {
        }
        busy = false;
    }
    return joinUrl(lastBase, path);
}

}  // namespace

QString GetBaseOption(const QString& name, const QString& def) {
    return Trap("KorvaneData.GetBaseOption", Propagate, {name, def}, [&] {
        // Ordered so that a duplicated key reads the same row on every server.
        const auto v = Sql::FirstValue(QStringLiteral("SELECT valeurparam FROM parametre WHERE nomparam = ? ORDER BY idparam;"), {name});
        if (!v) return def;
        if (v->isNull()) qv::Raise(kInvalidUseOfNull, QStringLiteral("Utilisation incorrecte de Null"));
        return ValueText(*v);
    });
}

bool SetBaseOption(const QString& name, const QString& value) {
    return Trap("KorvaneData.SetBaseOption", Propagate, {name, value}, [&] {
        return Sql::Execute(QStringLiteral("UPDATE parametre SET valeurparam = ? WHERE nomparam = ?;"), {value, name}) == 1;
    });
}

QString GetWSURL(const QString& path) {
    return Trap("KorvaneData.GetWSURL", Propagate, {path},
                [&] { return joinUrl(GetBaseOption(QStringLiteral("WSBaseURL"), DefaultWSBaseURL), path); });
}

void InstallShellHooks() {
    qv::hooks::wsUrl = quietWsUrl;
}

}  // namespace KorvaneData
