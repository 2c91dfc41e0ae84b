/*
 * Turns the connected database's catalogue into a sorted map of text entries and compares two such
 * maps. PictureOfSchema runs the catalogue queries of the engine it is told, and the rows become
 * entries whose key says which part of the schema it is and whose value says how that part is
 * made. SchemaDifferences then works on two finished pictures and needs no connection. Values keep
 * the engine's own wording, so only pictures of one engine compare. Each picture must be taken
 * while its own database is the connected one.
 */
#pragma once
// The connected database's tables as the engine's own catalogue gives them,
// one entry per column (type, nullability, default, collation, counter), index
// (columns, uniqueness), reference, CHECK and trigger, to compare two databases of one engine
// (a site brought up to date against a fresh one) without going through the
// program's reading of the catalogue.
#include "DbFixture.h"
#include "data/SqlRunner.h"

#include <QMap>
#include <QRegularExpression>
#include <QStringList>

namespace qvtest {

// key ("column t.c", "index t (a,b)", "reference t.c") -> what it is.
using SchemaPicture = QMap<QString, QString>;

namespace picture_detail {

// Keeps SQL NULL apart from an empty string: a column without a default gives "(null)", one whose
// default is the empty text does not.
inline QString text(const QVariant& v) { return v.isNull() ? QStringLiteral("(null)") : v.toString(); }

inline void addRows(const QString& sql, const std::function<void(KorvaneData::RecordSet&)>& take) {
    for (KorvaneData::RecordSet rs = KorvaneData::OpenReq(sql); !rs.Eof(); rs.MoveNext()) take(rs);
}

// Each "CHECK (...)" of a CREATE TABLE, its parentheses matched; quoted
// texts and names are skipped whole.
inline QStringList checksOf(const QString& sql) {
    // One pass with two states: inside a quoted text or name (quote is set), and inside a CHECK
    // (start is its first character, -1 outside). For "CHECK (a IN (1,2))" the depth goes 1, 2, 1,
    // 0, and the piece is cut at the last parenthesis.
    QStringList out;
    QChar quote;
    int depth = 0;
    qsizetype start = -1;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        if (!quote.isNull()) {
            // A doubled quote inside a text ('it''s') closes here and opens again on the next
            // character, so it needs no case of its own.
            if (c == quote) quote = QChar();
        } else if (c == u'\'' || c == u'"' || c == u'`') {
            quote = c;
        } else if (start < 0 && sql.mid(i, 5).compare(QLatin1String("CHECK"), Qt::CaseInsensitive) == 0 &&
                   (i == 0 || !(sql[i - 1].isLetterOrNumber() || sql[i - 1] == u'_'))) {
            start = i;
            depth = 0;
            // Stops on the K; the loop's own step then goes past the word.
            i += 4;
        } else if (start >= 0 && c == u'(') {
            ++depth;
        } else if (start >= 0 && c == u')' && --depth == 0) {
            out << sql.mid(start, i - start + 1).simplified();
            start = -1;
        }
    }
    return out;
}

}  // namespace picture_detail

// The kind must be that of the connected engine, as it alone picks the SQL. Rows that give the
// same key leave one entry, the later one, because QMap::insert replaces; two indexes over the
// same columns therefore count once.
inline SchemaPicture PictureOfSchema(DbKind kind) {
    using picture_detail::addRows;
    using picture_detail::text;
    SchemaPicture out;
    // Names are folded to lower case so that a table or column created with other capitals still
    // meets its counterpart. A NULL becomes an empty string.
    const auto lower = [](const QVariant& v) { return v.toString().toLower(); };
    switch (kind) {
    case DbKind::MariaDB:
        // Integer display widths say nothing of what a column holds.
        addRows(
                QStringLiteral("SELECT TABLE_NAME, COLUMN_NAME, COLUMN_TYPE, IS_NULLABLE, COLUMN_DEFAULT, COLLATION_NAME, EXTRA "
                               "FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE()"),
                [&](KorvaneData::RecordSet& rs) {
                    // "int(11) unsigned" becomes "int unsigned", while "varchar(50)" keeps its
                    // length, which does limit the content.
                    static const QRegularExpression width(QStringLiteral("^(tinyint|smallint|int|bigint)\\(\\d+\\)"));
                    QString type = rs.Field(2).toString();
                    type.replace(width, QStringLiteral("\\1"));
                    out.insert(QStringLiteral("column %1.%2").arg(lower(rs.Field(0)), lower(rs.Field(1))),
                               QStringList{type, text(rs.Field(3)), text(rs.Field(4)), text(rs.Field(5)), text(rs.Field(6))}
                                   .join(QStringLiteral(" | ")));
                });
        // The catalogue has one row per indexed column; grouping puts them back together in index
        // order. A prefix length is part of the column's text, as in "index t (a,b(10))", and
        // COALESCE is needed because CONCAT with a NULL SUB_PART would lose the column. The
        // index's name is left out of the key, so the same index under another name is no
        // difference.
        addRows(
                QStringLiteral("SELECT TABLE_NAME, INDEX_NAME = 'PRIMARY', NON_UNIQUE, GROUP_CONCAT(CONCAT(COLUMN_NAME, "
                               "COALESCE(CONCAT('(', SUB_PART, ')'), '')) ORDER BY SEQ_IN_INDEX) FROM information_schema.STATISTICS "
                               "WHERE TABLE_SCHEMA = DATABASE() GROUP BY TABLE_NAME, INDEX_NAME, NON_UNIQUE"),
                [&](KorvaneData::RecordSet& rs) {
                    // Primary is tested first, since a primary key is unique as well and would
                    // otherwise be called "unique".
                    const QString what = rs.Field(1).toInt() ? QStringLiteral("primary") : rs.Field(2).toInt() ? QStringLiteral("index") : QStringLiteral("unique");
                    out.insert(QStringLiteral("index %1 (%2)").arg(lower(rs.Field(0)), lower(rs.Field(3))), what);
                });
        addRows(
                QStringLiteral("SELECT TABLE_NAME, COLUMN_NAME, REFERENCED_TABLE_NAME, REFERENCED_COLUMN_NAME FROM "
                               "information_schema.KEY_COLUMN_USAGE WHERE TABLE_SCHEMA = DATABASE() AND REFERENCED_TABLE_NAME IS NOT NULL"),
                [&](KorvaneData::RecordSet& rs) {
                    // Only the target is recorded, as "parent.column"; a reference over several
                    // columns gives one entry for each of them here.
                    out.insert(QStringLiteral("reference %1.%2").arg(lower(rs.Field(0)), lower(rs.Field(1))),
                               lower(rs.Field(2)) + QLatin1Char('.') + lower(rs.Field(3)));
                });
        addRows(QStringLiteral("SELECT TABLE_NAME, CHECK_CLAUSE FROM information_schema.CHECK_CONSTRAINTS "
                               "WHERE CONSTRAINT_SCHEMA = DATABASE()"),
                [&](KorvaneData::RecordSet& rs) {
                    // The condition is in the key, so a changed CHECK shows as one missing and one
                    // added. The clause comes without its keyword, which is put in front here.
                    out.insert(QStringLiteral("check %1 CHECK (%2)").arg(lower(rs.Field(0)), rs.Field(1).toString().simplified()),
                               QStringLiteral("check"));
                });
        break;
    case DbKind::PostgreSQL:
        // Positive attnum leaves out the system columns, and attisdropped those that were dropped
        // but still have a catalogue row. The outer joins keep columns that have no default or no
        // collation.
        addRows(
                QStringLiteral("SELECT c.relname::text, a.attname::text, format_type(a.atttypid, a.atttypmod), a.attnotnull, "
                               "pg_get_expr(d.adbin, d.adrelid), co.collname::text, a.attidentity::text FROM pg_class c "
                               "JOIN pg_attribute a ON a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped "
                               "LEFT JOIN pg_attrdef d ON d.adrelid = c.oid AND d.adnum = a.attnum "
                               "LEFT JOIN pg_collation co ON co.oid = a.attcollation AND a.attcollation <> 0 "
                               "WHERE c.relkind = 'r' AND c.relnamespace = current_schema()::regnamespace"),
                [&](KorvaneData::RecordSet& rs) {
                    // attnotnull says the reverse of nullable, so true is written "NO". The last
                    // part is the identity kind, empty for an ordinary column.
                    out.insert(QStringLiteral("column %1.%2").arg(lower(rs.Field(0)), lower(rs.Field(1))),
                               QStringList{rs.Field(2).toString(), rs.Field(3).toBool() ? QStringLiteral("NO") : QStringLiteral("YES"),
                                           text(rs.Field(4)), text(rs.Field(5)), text(rs.Field(6))}
                                   .join(QStringLiteral(" | ")));
                });
        // indkey lists column numbers in index order; WITH ORDINALITY numbers them so that
        // string_agg can keep that order. An indexed expression has column number 0, finds no
        // pg_attribute row and does not appear in the list.
        addRows(
                QStringLiteral("SELECT t.relname::text, x.indisprimary, x.indisunique, string_agg(a.attname::text, ',' ORDER BY k.n) "
                               "FROM pg_index x JOIN pg_class t ON t.oid = x.indrelid "
                               "CROSS JOIN LATERAL unnest(x.indkey::int2[]) WITH ORDINALITY AS k(attnum, n) "
                               "JOIN pg_attribute a ON a.attrelid = t.oid AND a.attnum = k.attnum "
                               "WHERE t.relnamespace = current_schema()::regnamespace GROUP BY t.relname, x.indexrelid, x.indisprimary, x.indisunique"),
                [&](KorvaneData::RecordSet& rs) {
                    const QString what = rs.Field(1).toBool() ? QStringLiteral("primary") : rs.Field(2).toBool() ? QStringLiteral("unique") : QStringLiteral("index");
                    out.insert(QStringLiteral("index %1 (%2)").arg(lower(rs.Field(0)), lower(rs.Field(3))), what);
                });
        // PostgreSQL arrays count from 1, so conkey[1] and confkey[1] are the first column on each
        // side; a reference over several columns is recorded by that first pair.
        addRows(
                QStringLiteral("SELECT t.relname::text, a.attname::text, p.relname::text, pa.attname::text FROM pg_constraint c "
                               "JOIN pg_class t ON t.oid = c.conrelid JOIN pg_class p ON p.oid = c.confrelid "
                               "JOIN pg_attribute a ON a.attrelid = c.conrelid AND a.attnum = c.conkey[1] "
                               "JOIN pg_attribute pa ON pa.attrelid = c.confrelid AND pa.attnum = c.confkey[1] "
                               "WHERE c.contype = 'f' AND t.relnamespace = current_schema()::regnamespace"),
                [&](KorvaneData::RecordSet& rs) {
                    out.insert(QStringLiteral("reference %1.%2").arg(lower(rs.Field(0)), lower(rs.Field(1))),
                               lower(rs.Field(2)) + QLatin1Char('.') + lower(rs.Field(3)));
                });
        addRows(QStringLiteral("SELECT t.relname::text, pg_get_constraintdef(c.oid) FROM pg_constraint c "
                               "JOIN pg_class t ON t.oid = c.conrelid "
                               "WHERE c.contype = 'c' AND t.relnamespace = current_schema()::regnamespace"),
                [&](KorvaneData::RecordSet& rs) {
                    // pg_get_constraintdef already begins with "CHECK", so the keyword is not
                    // added as it is for MariaDB.
                    out.insert(QStringLiteral("check %1 %2").arg(lower(rs.Field(0)), rs.Field(1).toString().simplified()),
                               QStringLiteral("check"));
                });
        // What a counting key's NULL and explicit values do rests on triggers.
        addRows(QStringLiteral("SELECT t.relname::text, g.tgname::text, pg_get_triggerdef(g.oid) FROM pg_trigger g "
                               "JOIN pg_class t ON t.oid = g.tgrelid "
                               "WHERE NOT g.tgisinternal AND t.relnamespace = current_schema()::regnamespace"),
                [&](KorvaneData::RecordSet& rs) {
                    // The value is the CREATE TRIGGER statement, which names the function called
                    // but does not hold its body. Internal triggers, such as those that enforce
                    // foreign keys, are filtered out by the query.
                    out.insert(QStringLiteral("trigger %1.%2").arg(lower(rs.Field(0)), lower(rs.Field(1))), rs.Field(2).toString());
                });
        break;
    case DbKind::SQLite:
        // SQLite makes sqlite_sequence by itself once a table uses AUTOINCREMENT, so it is not
        // part of the described schema. pk is the column's place in the primary key counted from
        // 1, or 0 outside it.
        addRows(
                QStringLiteral("SELECT m.name, c.name, c.type, c.\"notnull\", c.dflt_value, c.pk FROM sqlite_master m "
                               "JOIN pragma_table_info(m.name) c WHERE m.type = 'table' AND m.name <> 'sqlite_sequence'"),
                [&](KorvaneData::RecordSet& rs) {
                    out.insert(QStringLiteral("column %1.%2").arg(lower(rs.Field(0)), lower(rs.Field(1))),
                               QStringList{rs.Field(2).toString(), rs.Field(3).toInt() ? QStringLiteral("NO") : QStringLiteral("YES"),
                                           text(rs.Field(4)), rs.Field(5).toString()}
                                   .join(QStringLiteral(" | ")));
                });
        // The collations, checks and whether the key's counter reuses numbers
        // are in the table's own text only.
        addRows(QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'table' AND name <> 'sqlite_sequence'"),
                [&](KorvaneData::RecordSet& rs) {
                    // The match is case-sensitive: the words are found only in capitals.
                    static const QRegularExpression words(QStringLiteral("COLLATE \\w+|AUTOINCREMENT"));
                    QStringList found;
                    for (auto it = words.globalMatch(rs.Field(1).toString()); it.hasNext();) found << it.next().captured(0);
                    // Every table gets this entry, with an empty value when neither word occurs.
                    // The words stand in the order of the text, for instance "AUTOINCREMENT,
                    // COLLATE NOCASE".
                    out.insert(QStringLiteral("table %1").arg(lower(rs.Field(0))), found.join(QStringLiteral(", ")));
                    for (const QString& check : picture_detail::checksOf(rs.Field(1).toString()))
                        out.insert(QStringLiteral("check %1 %2").arg(lower(rs.Field(0)), check), QStringLiteral("check"));
                });
        addRows(
                QStringLiteral("SELECT m.name, l.\"unique\", l.origin, group_concat(i.name, ',') FROM sqlite_master m "
                               "JOIN pragma_index_list(m.name) l JOIN pragma_index_info(l.name) i WHERE m.type = 'table' "
                               "GROUP BY m.name, l.name ORDER BY i.seqno"),
                [&](KorvaneData::RecordSet& rs) {
                    // Origin "pk" marks the index behind a PRIMARY KEY. An INTEGER PRIMARY KEY is
                    // the rowid itself and has no index, so it shows only in its column's pk
                    // number.
                    const QString what = rs.Field(2).toString() == QLatin1String("pk") ? QStringLiteral("primary")
                                         : rs.Field(1).toInt()                         ? QStringLiteral("unique")
                                                                                       : QStringLiteral("index");
                    out.insert(QStringLiteral("index %1 (%2)").arg(lower(rs.Field(0)), lower(rs.Field(3))), what);
                });
        addRows(
                QStringLiteral("SELECT m.name, f.\"from\", f.\"table\", f.\"to\" FROM sqlite_master m "
                               "JOIN pragma_foreign_key_list(m.name) f WHERE m.type = 'table'"),
                [&](KorvaneData::RecordSet& rs) {
                    // A reference declared without naming the parent column has a NULL "to", which
                    // leaves the value as "parent." with nothing after the dot.
                    out.insert(QStringLiteral("reference %1.%2").arg(lower(rs.Field(0)), lower(rs.Field(1))),
                               lower(rs.Field(2)) + QLatin1Char('.') + lower(rs.Field(3)));
                });
        break;
    }
    return out;
}

// What the site has otherwise than the fresh database, one line each: what
// the fresh one has and the site lacks or has otherwise, and the indexes and
// references the site adds to a fresh table. A table or column of its own is
// no difference (the site keeps it).
inline QStringList SchemaDifferences(const SchemaPicture& fresh, const SchemaPicture& site) {
    // An empty list means no difference. With "unique" in the fresh picture and "index" in the
    // site's, the line reads "index t (a): index (fresh: unique)".
    QStringList out;
    // A table the site lacks altogether gives a line for each of its columns, indexes and other
    // entries.
    for (auto it = fresh.cbegin(); it != fresh.cend(); ++it) {
        const auto s = site.constFind(it.key());
        if (s == site.cend())
            out << QStringLiteral("%1: missing (fresh: %2)").arg(it.key(), it.value());
        else if (s.value() != it.value())
            out << QStringLiteral("%1: %2 (fresh: %3)").arg(it.key(), s.value(), it.value());
    }
    // The fresh tables are read back from the column keys: "column " is 7 characters, so "column
    // t.c" leaves "t.c" and then "t".
    QSet<QString> freshTables;
    for (auto it = fresh.cbegin(); it != fresh.cend(); ++it)
        if (it.key().startsWith(QLatin1String("column "))) freshTables.insert(it.key().mid(7).section(QLatin1Char('.'), 0, 0));
    for (auto it = site.cbegin(); it != site.cend(); ++it) {
        // Keys present in both were compared above. Whatever else the site adds goes on to the
        // next test, CHECKs and triggers included.
        if (fresh.contains(it.key()) || it.key().startsWith(QLatin1String("column ")) || it.key().startsWith(QLatin1String("table ")))
            continue;
        // The table is the second word up to a dot, which suits both key shapes: "index t (a,b)"
        // and "reference t.c" each give "t".
        const QString table = it.key().section(QLatin1Char(' '), 1, 1).section(QLatin1Char('.'), 0, 0);
        // An index on a table the fresh database does not have is passed over, as the table itself
        // is.
        if (freshTables.contains(table)) out << QStringLiteral("%1: %2 (not in a fresh database)").arg(it.key(), it.value());
    }
    return out;
}

}  // namespace qvtest
