/*
 * Builds the lock clause a SELECT ends with on each engine, and sorts a failed statement's native
 * error code into lock conflict, duplicate key or neither. No state is kept: the dialect passed in
 * picks the branch. Each clause begins with a space, so it can be appended directly to the SQL.
 */
#include "data/DialectLocks.h"

#include "data/DialectShared.h"
#include "data/LockCheck.h"

namespace KorvaneData {

QString ForUpdate(const Dialect& dialect) {
    // The row-lock checker sees SQLite's locks as it sees the servers'.
    if (dialect.kind() == DbKind::SQLite) return lockcheck::On ? QStringLiteral(" /* FOR UPDATE */") : QString();
    return QStringLiteral(" FOR UPDATE");
}

QString ForShare(const Dialect& dialect) {
    switch (dialect.kind()) {
    case DbKind::MySQL: return QStringLiteral(" LOCK IN SHARE MODE");
    case DbKind::PostgreSQL: return QStringLiteral(" FOR SHARE");
    case DbKind::SQLite: return lockcheck::On ? QStringLiteral(" /* FOR SHARE */") : QString();
    }
    return QString();
}

std::optional<KorvaneFunctions::Conflict::Kind> ConflictOf(const Dialect& dialect, const QSqlError& error) {
    const QString code = dialects::nativeCode(error);
    switch (dialect.kind()) {
    case DbKind::MySQL:
        // An empty or non-numeric code converts to 0, matches no case and ends as nullopt.
        switch (code.toInt()) {
        case 1205:  // lock wait timeout
        case 1213:  // deadlock
            return KorvaneFunctions::Conflict::Kind::Lock;
        case 1062: return KorvaneFunctions::Conflict::Kind::DuplicateKey;
        default: return std::nullopt;
        }
    // SQLSTATEs can hold letters, as 40P01 does, so they are compared as text.
    case DbKind::PostgreSQL:
        // deadlock, serialization failure, lock_timeout
        if (code == QLatin1String("40P01") || code == QLatin1String("40001") || code == QLatin1String("55P03"))
            return KorvaneFunctions::Conflict::Kind::Lock;
        if (code == QLatin1String("23505")) return KorvaneFunctions::Conflict::Kind::DuplicateKey;
        return std::nullopt;
    case DbKind::SQLite:
        // Extended codes: busy, locked, busy recovery, busy snapshot; primary key, unique.
        switch (code.toInt()) {
        // The low byte is the primary code: 261 is 5 + 256, 517 is 5 + 2 * 256. Matching is exact,
        // so each extended code needs its own case.
        case 5: case 6: case 261: case 517: return KorvaneFunctions::Conflict::Kind::Lock;
        case 1555: case 2067: return KorvaneFunctions::Conflict::Kind::DuplicateKey;
        default: return std::nullopt;
        }
    }
    return std::nullopt;
}

}  // namespace KorvaneData
