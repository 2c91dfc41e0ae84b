#include "data/SiteSettings.h"

#include "data/DateTexts.h"
#include "data/Connection.h"
#include "data/Kvci.h"
#include "data/RunnerWrites.h"
#include "data/SqlRunner.h"
#include "data/Transaction.h"
#include "base/AppState.h"
#include "base/ErrorHandler.h"
#include "base/KvError.h"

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
            QSqlQuery q = qv::ExecOn(DBConnection(), QStringLiteral("SELECT valeurparam FROM parametre WHERE nomparam = ? ORDER BY idparam;"),
                                     {QStringLiteral("WSBaseURL")});
            lastBase = q.next() && !q.value(0).isNull() ? q.value(0).toString() : DefaultWSBaseURL;
        } catch (...) {
            // No settings table to read: keep the last address known.
        }
        busy = false;
    }
    return joinUrl(lastBase, path);
}

// Every row of parametre, read in one statement and kept while nothing was
// written through the runner since on the same connection. Inside a
// transaction the rows are read but not kept: a rollback would undo them.
struct SiteRows {
    QString connection;
    qint64 writes = -1;
    QList<std::pair<QByteArray, QVariant>> rows;  // name in UTF-8, value; by idparam
};

SiteRows& keptRows() {
    static SiteRows rows;
    return rows;
}

SiteRows readRows() {
    SiteRows r{DBConnection().connectionName(), qv::RunnerWrites(), {}};
    // Ordered so that a duplicated key reads the same row on every server.
    RecordSet rs = OpenReq(QStringLiteral("SELECT nomparam, valeurparam FROM parametre ORDER BY idparam;"));
    while (!rs.Eof()) {
        const QVariant key = rs.Field(0);
        if (!key.isNull()) r.rows.append({key.toString().toUtf8(), rs.Field(1)});
        rs.MoveNext();
    }
    CloseRs(rs);
    return r;
}

// The value of the first row named `name` as "nomparam = ?" compares names.
std::optional<QVariant> keptOption(const QString& name) {
    SiteRows& kept = keptRows();
    SiteRows fresh;
    const SiteRows* rows = &kept;
    if (kept.writes != qv::RunnerWrites() || kept.connection != DBConnection().connectionName() || qv::InTransaction()) {
        fresh = readRows();
        if (qv::InTransaction()) {
            rows = &fresh;
        } else {
            kept = std::move(fresh);
        }
    }
    const QByteArray wanted = name.toUtf8();
    for (const auto& [key, value] : rows->rows)
        if (qv::kvci::Compare(std::string_view(key.constData(), size_t(key.size())),
                              std::string_view(wanted.constData(), size_t(wanted.size()))) == 0)
            return value;
    return std::nullopt;
}

}  // namespace

QString GetBaseOption(const QString& name, const QString& def) {
    return Trap("KorvaneData.GetBaseOption", Propagate, {name, def}, [&] {
        std::optional<QVariant> v = keptOption(name);
        if (!v) return def;
        if (v->isNull()) qv::Raise(kInvalidUseOfNull, QStringLiteral("Utilisation incorrecte de Null"));
        return ValueText(*v);
    });
}

bool SetBaseOption(const QString& name, const QString& value) {
    return Trap("KorvaneData.SetBaseOption", Propagate, {name, value}, [&] {
        // "Found rows" on every engine: an unchanged value still counts as its
        // row, which MySQL only reports when the connection asks for it.
        const qint32 rows = GetCount(QStringLiteral("SELECT COUNT(*) FROM parametre WHERE nomparam = ?;"), {name});
        Execute(QStringLiteral("UPDATE parametre SET valeurparam = ? WHERE nomparam = ?;"), {value, name});
        // The UPDATE already counts as a write; said here too, whatever way it went.
        keptRows() = {};
        return rows == 1;
    });
}

QString GetWSURL(const QString& path) {
    return Trap("KorvaneData.GetWSURL", Propagate, {path},
                [&] { return joinUrl(GetBaseOption(QStringLiteral("WSBaseURL"), DefaultWSBaseURL), path); });
}

QString WSURLForReports(const QString& path) { return quietWsUrl(path); }

}  // namespace KorvaneData
