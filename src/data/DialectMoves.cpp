#include "data/DialectMoves.h"

namespace KorvaneData {

QString UpdateFromSql(const Dialect& dialect, const QString& table, const QString& source, const QString& on,
                      const QList<std::pair<QString, QString>>& assignments) {
    QStringList sets;
    if (dialect.kind() == DbKind::MySQL) {
        // No UPDATE ... FROM: a join, and the target's columns qualified (the
        // source may have columns of the same name).
        for (const auto& [column, value] : assignments) sets << QStringLiteral("t.") + column + QStringLiteral(" = ") + value;
        return QStringLiteral("UPDATE %1 AS t JOIN (%2) AS s ON %3 SET %4")
            .arg(CheckIdentifier(table), source, on, sets.join(QStringLiteral(", ")));
    }
    // PostgreSQL's form, which SQLite also reads: the target's columns unqualified.
    for (const auto& [column, value] : assignments) sets << column + QStringLiteral(" = ") + value;
    return QStringLiteral("UPDATE %1 AS t SET %2 FROM (%3) AS s WHERE %4")
        .arg(CheckIdentifier(table), sets.join(QStringLiteral(", ")), source, on);
}

QString ConcatSql(const Dialect& dialect, const QStringList& parts) {
    // CONCAT() only from SQLite 3.44.
    if (dialect.kind() == DbKind::SQLite) return QLatin1Char('(') + parts.join(QStringLiteral(" || ")) + QLatin1Char(')');
    return QStringLiteral("CONCAT(") + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
}

}  // namespace KorvaneData
