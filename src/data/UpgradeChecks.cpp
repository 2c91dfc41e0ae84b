/*
 * Works out which part of a schema statement the current MariaDB/MySQL database still lacks, so
 * that a broken upgrade step can run again. PendingStatements has ShapeOf classify the statement
 * with regular expressions and cut an ALTER TABLE into clauses. Each clause is compared with
 * information_schema, and the answers choose between the whole statement, nothing, or one ALTER
 * TABLE per clause not known to be done. No result is kept between calls, so a change made by one
 * statement is seen when the next is examined.
 */
#include "data/UpgradeChecks.h"

#include "data/SqlRunner.h"

#include <QRegularExpression>
#include <optional>

namespace KorvaneData::upgrade {

namespace {

constexpr auto Ci = QRegularExpression::CaseInsensitiveOption;
// Lets ".*" run across line breaks, so that the body of an ALTER TABLE written over several lines
// is captured whole.
constexpr auto All = QRegularExpression::DotMatchesEverythingOption;

// Splits at the commas that separate clauses: not inside parentheses
// ("DECIMAL( 5, 2 )"), quotes or back-quotes.
QStringList splitClauses(const QString& text) {
    QStringList parts;
    QString current;
    int depth = 0;
    QChar quote;
    for (const QChar c : text) {
        if (!quote.isNull()) {
            // A doubled quote inside a literal closes and reopens it at once, so the text after it
            // still counts as quoted.
            if (c == quote) quote = QChar();
        } else if (c == u'\'' || c == u'"' || c == u'`') {
            quote = c;
        } else if (c == u'(') {
            ++depth;
        } else if (c == u')') {
            --depth;
        } else if (c == u',' && depth == 0) {
            // The separating comma itself is dropped: "ADD `a` DECIMAL( 5, 2 ), ADD `b` INT" gives
            // two clauses, the comma at depth 1 staying in the first.
            parts << current.trimmed();
            current.clear();
            continue;
        }
        current += c;
    }
    if (!current.trimmed().isEmpty()) parts << current.trimmed();
    return parts;
}

Clause clauseOf(const QString& text) {
    static const QRegularExpression addIndex(QStringLiteral("^ADD\\s+(?:INDEX|KEY)\\s*\\((.*)\\)$"), Ci | All);
    static const QRegularExpression addColumn(QStringLiteral("^ADD\\s+(?:COLUMN\\s+)?`(\\w+)`"), Ci);
    static const QRegularExpression change(QStringLiteral("^CHANGE\\s+(?:COLUMN\\s+)?`(\\w+)`\\s+`(\\w+)`"), Ci);
    static const QRegularExpression drop(QStringLiteral("^DROP\\s+(?:COLUMN\\s+)?`(\\w+)`$"), Ci);
    static const QRegularExpression quoted(QStringLiteral("`(\\w+)`"));

    Clause c;
    c.text = text;
    if (const auto m = addIndex.match(text); m.hasMatch()) {
        c.kind = Clause::AddIndex;
        for (auto it = quoted.globalMatch(m.captured(1)); it.hasNext();) c.columns << it.next().captured(1);
        // Without back-quoted columns there is nothing to look up: IndexExists would be asked for
        // an empty list and report the index as missing each time.
        if (c.columns.isEmpty()) c.kind = Clause::Other;
    } else if (const auto m = addColumn.match(text); m.hasMatch()) {
        c.kind = Clause::AddColumn;
        c.column = m.captured(1);
    } else if (const auto m = change.match(text); m.hasMatch()) {
        c.column = m.captured(1);
        c.newColumn = m.captured(2);
        // Column names ignore case on the server. Compared exactly, CHANGE `Ps` `ps` would pass
        // for a rename whose old name never goes away.
        c.kind = c.column.compare(c.newColumn, Qt::CaseInsensitive) == 0 ? Clause::RetypeColumn : Clause::RenameColumn;
    } else if (const auto m = drop.match(text); m.hasMatch()) {
        c.kind = Clause::DropColumn;
        c.column = m.captured(1);
    }
    return c;
}

// Whether the clause's change is in the database; nothing when it cannot be told.
std::optional<bool> clauseDone(const QString& table, const Clause& c) {
    switch (c.kind) {
    case Clause::AddColumn: return ColumnExists(table, c.column);
    // Both halves are needed: with neither name in the table, the rename has not happened.
    case Clause::RenameColumn: return !ColumnExists(table, c.column) && ColumnExists(table, c.newColumn);
    case Clause::DropColumn: return !ColumnExists(table, c.column);
    case Clause::AddIndex: return IndexExists(table, c.columns);
    case Clause::RetypeColumn:
    case Clause::Other: break;
    }
    return std::nullopt;
}

}  // namespace

StatementShape ShapeOf(const QString& sql) {
    static const QRegularExpression create(QStringLiteral("^\\s*CREATE\\s+TABLE\\s+`(\\w+)`"), Ci);
    static const QRegularExpression dropTable(QStringLiteral("^\\s*DROP\\s+TABLE\\s+`(\\w+)`\\s*;?\\s*$"), Ci);
    // The lazy group leaves the closing semicolon and spaces out of the last clause, where the "$"
    // of the DROP and ADD INDEX patterns would fail on them.
    static const QRegularExpression alter(QStringLiteral("^\\s*ALTER\\s+TABLE\\s+`(\\w+)`\\s+(.*?)\\s*;?\\s*$"), Ci | All);

    StatementShape s;
    if (const auto m = create.match(sql); m.hasMatch()) {
        s.kind = StatementShape::CreateTable;
        s.table = m.captured(1);
    } else if (const auto m = dropTable.match(sql); m.hasMatch()) {
        s.kind = StatementShape::DropTable;
        s.table = m.captured(1);
    } else if (const auto m = alter.match(sql); m.hasMatch()) {
        s.kind = StatementShape::AlterTable;
        s.table = m.captured(1);
        for (const QString& part : splitClauses(m.captured(2))) s.clauses << clauseOf(part);
    }
    return s;
}

bool TableExists(const QString& table) {
    return KorvaneData::GetCount(QStringLiteral("SELECT COUNT(*) FROM information_schema.TABLES "
                                                "WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = ?"),
                                 {table}) > 0;
}

bool ColumnExists(const QString& table, const QString& column) {
    return KorvaneData::GetCount(QStringLiteral("SELECT COUNT(*) FROM information_schema.COLUMNS "
                                                "WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = ? AND COLUMN_NAME = ?"),
                                 {table, column}) > 0;
}

bool IndexExists(const QString& table, const QStringList& columns) {
    KorvaneData::RecordSet rs = KorvaneData::OpenReq(
        QStringLiteral("SELECT INDEX_NAME, COLUMN_NAME FROM information_schema.STATISTICS "
                       "WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = ? ORDER BY INDEX_NAME, SEQ_IN_INDEX"),
        {table});
    QMap<QString, QStringList> indexes;
    // Rows come sorted by index name and position, so appending rebuilds each index's columns in
    // their order.
    for (; !rs.Eof(); rs.MoveNext()) indexes[rs.Field(0).toString()] << rs.Field(1).toString().toLower();
    KorvaneData::CloseRs(rs);
    QStringList wanted;
    for (const QString& c : columns) wanted << c.toLower();
    for (const QStringList& cols : std::as_const(indexes))
        if (cols == wanted) return true;
    return false;
}

QStringList PendingStatements(const QString& sql) {
    const StatementShape s = ShapeOf(sql);
    switch (s.kind) {
    case StatementShape::CreateTable: return TableExists(s.table) ? QStringList() : QStringList{sql};
    case StatementShape::DropTable: return TableExists(s.table) ? QStringList{sql} : QStringList();
    case StatementShape::Other: return {sql};
    case StatementShape::AlterTable: break;
    }

    // One entry per clause, at the same position as in s.clauses; the last loop pairs them by
    // index.
    QList<std::optional<bool>> done;
    int known = 0, present = 0;
    for (const Clause& c : s.clauses) {
        done << clauseDone(s.table, c);
        if (done.last()) {
            ++known;
            if (*done.last()) ++present;
        }
    }
    // One ALTER TABLE is all-or-nothing on the server: all there means it ran
    // (its retyping clauses with it), none there means it did not.
    if (present == 0) return {sql};
    // With ADD `a` present and CHANGE `ps` `ps` untellable, known and present are both 1, so
    // nothing is left to run.
    if (present == known) return {};
    // Some of it is there (a column added by hand, say): the rest one by one.
    QStringList rest;
    // Clause order is kept, so an AFTER naming a column added by an earlier clause still finds it.
    // An untellable clause counts as missing and runs again.
    for (qsizetype i = 0; i < s.clauses.size(); ++i)
        if (!done[i].value_or(false))
            rest << QStringLiteral("ALTER TABLE `%1` %2;").arg(s.table, s.clauses[i].text);
    return rest;
}

}  // namespace KorvaneData::upgrade
