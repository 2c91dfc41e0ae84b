#include "data/DialectShared.h"

#include "data/Kvci.h"
#include "base/KvError.h"

#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlQuery>

#include <sqlite3.h>

namespace KorvaneData::dialects {

using schema::Column;
using schema::ColType;
using schema::Table;

namespace {

// SQLite: the case- and accent-insensitive collation "KVCI" and a LIKE with
// the same folding (and MySQL's "\" escape) are registered on each connection
// (see Kvci.h).

class SqliteDialect : public Dialect {
public:
    DbKind kind() const override { return DbKind::SQLite; }
    QString name() const override { return QStringLiteral("SQLite"); }
    QString driver() const override { return QStringLiteral("QSQLITE"); }
    QString typeName() const override { return QStringLiteral("sqlite"); }

    QString lastInsertIdSql() const override { return QStringLiteral("SELECT last_insert_rowid() AS lastid;"); }
    SqlStatement nextAutoIncrementSql(const QString& table, const QString& field) const override {
        // AUTOINCREMENT gives the larger of the counter and the largest key, plus one.
        return {QStringLiteral("SELECT MAX(v) + 1 AS nextid FROM (SELECT seq AS v FROM sqlite_sequence "
                               "WHERE name = ? COLLATE NOCASE UNION ALL SELECT MAX(%1) FROM %2)")
                    .arg(field, table),
                {table}};
    }
    QList<SqlStatement> setAutoIncrementSql(const QString& table, const QString&, qint64 next) const override {
        return {{QStringLiteral("DELETE FROM sqlite_sequence WHERE name = ? COLLATE NOCASE"), {table}},
                {QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES (?, ?)"), {table, next - 1}}};
    }
    // integrity_check of each table and its indexes, in MySQL's CHECK TABLE shape.
    SqlStatement checkTablesSql(const QStringList& tables) const override {
        QStringList parts;
        QVariantList params;
        for (const QString& t : tables) {
            parts << QStringLiteral("SELECT CASE WHEN integrity_check = 'ok' THEN 'status' ELSE 'error' END AS Msg_type, "
                                    "? AS \"Table\", integrity_check AS Msg_text FROM pragma_integrity_check(?)");
            params << CheckIdentifier(t) << t;
        }
        return {parts.join(QStringLiteral(" UNION ALL ")) + QLatin1Char(';'), params};
    }
    QString compactIntoSql() const override { return QStringLiteral("VACUUM INTO ?"); }
    bool checkCompactedCopy(const QString& path) const override {
        const QString name = QStringLiteral("korvane-compact-check");
        QString result;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(driver(), name);
            db.setDatabaseName(path);
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
            if (db.open()) {
                try {
                    // The indexes use our collations: the check needs them too.
                    prepareConnection(db);
                    QSqlQuery q(db);
                    if (q.exec(QStringLiteral("PRAGMA quick_check;")) && q.next()) result = q.value(0).toString();
                } catch (const KorvaneFunctions::KvError&) {
                    result.clear();
                }
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        return result == QLatin1String("ok");
    }
    QString deleteLimit(const QString& table, const QString& where, int limit) const override {
        return QStringLiteral("DELETE FROM %1 WHERE rowid IN (SELECT rowid FROM %1 WHERE %2 LIMIT %3)")
            .arg(table, where)
            .arg(limit);
    }
    QString insertDefaultValues(const QString& table) const override {
        return QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table);
    }

    QStringList createTable(const Table& t) const override {
        QStringList defs;
        const Column* autoCol = t.autoColumn();
        for (const Column& c : t.columns) defs << columnDefinition(c);
        if (!autoCol && !t.keyColumns().isEmpty())
            defs << QStringLiteral("PRIMARY KEY (%1)").arg(t.keyColumns().join(QStringLiteral(", ")));
        for (const schema::ForeignKey& fk : t.foreignKeys) defs << foreignKeyClause(t, fk);
        QStringList out;
        out << QStringLiteral("CREATE TABLE %1 (\n  %2\n)").arg(t.name, defs.join(QStringLiteral(",\n  ")));
        out << createIndexes(t, [](const Column& c) { return c.name; });
        return out;
    }
    QString tableListSql() const override {
        return QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name <> 'sqlite_sequence'");
    }
    QString indexCatalogueSql() const override {
        return QStringLiteral("SELECT m.tbl_name, m.name, i.name, i.seqno FROM sqlite_master m JOIN pragma_index_info(m.name) i "
                              "WHERE m.type = 'index' "
                              "UNION ALL SELECT m.name, NULL, c.name, c.cid FROM sqlite_master m JOIN pragma_table_info(m.name) c "
                              "WHERE m.type = 'table' ORDER BY 1, 2, 4");
    }

    QString foreignKeyCatalogueSql() const override {
        return QStringLiteral("SELECT m.name, f.\"from\", f.\"table\" FROM sqlite_master m JOIN pragma_foreign_key_list(m.name) f "
                              "WHERE m.type = 'table'");
    }
    SqlStatement tableDefinitionSql(const QString& table) const override {
        // The table first ('table' sorts after 'index').
        return {QStringLiteral("SELECT type, sql FROM sqlite_master WHERE tbl_name = ? AND sql IS NOT NULL "
                               "AND type IN ('table', 'index') ORDER BY type DESC, name"),
                {table}};
    }
    // The table made again with the constraint.
    QStringList addForeignKeySql(const QString& table, const QString& clause, const QString& definition,
                                 const QStringList& indexes) const override {
        return rebuild(table, body(table, definition) + QStringLiteral(",\n  ") + clause, indexes);
    }
    QString columnCatalogueSql() const override {
        // Only the rowid's own column counts, and never reuses a key with AUTOINCREMENT.
        return QStringLiteral("SELECT m.name, c.name, c.type, CASE WHEN c.\"notnull\" THEN 'NO' ELSE 'YES' END, c.dflt_value, '', c.pk > 0, "
                              "c.pk > 0 AND c.type = 'INTEGER' COLLATE NOCASE AND m.sql LIKE '%AUTOINCREMENT%' "
                              "FROM sqlite_master m JOIN pragma_table_info(m.name) c WHERE m.type = 'table' "
                              "AND m.name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY m.name, c.cid");
    }
    QString catalogueType(const Column& c) const override { return typeOf(c).toLower(); }
    QString columnDefinition(const Column& c, const QString& keptType = QString()) const override {
        // Only this exact form takes the rowid and never reuses a key.
        if (c.autoIncrement) return c.name + QStringLiteral(" INTEGER PRIMARY KEY AUTOINCREMENT");
        QString def = c.name + QLatin1Char(' ') + (keptType.isEmpty() ? typeOf(c) : keptType);
        if (c.isText()) def += c.caseInsensitive ? QStringLiteral(" COLLATE KVCI") : QStringLiteral(" COLLATE BINARY");
        def += QLatin1Char(' ') + nullAndDefault(c, *this);
        if (keptType.isEmpty()) def += lengthCheck(c, QStringLiteral("length"), checkedLength(c));
        return def;
    }
    // SQLite keeps any length: refused here as MariaDB refuses it.
    int checkedLength(const Column& c) const override { return lengthBelow(c, 2147483647); }
    // The checks are in the tables' own text only.
    QString checkCatalogueSql() const override {
        return QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'");
    }
    QStringList checksIn(const QString& definition) const override { return checkClauses(definition); }
    // The table made again with its key: the auto column's own line, or a
    // key of its own.
    QStringList addPrimaryKeySql(const Table& t, const QString& definition, const QStringList& indexes) const override {
        if (t.autoColumn()) return addCounterSql(t, definition, indexes);
        return rebuild(t.name, body(t.name, definition) + QStringLiteral(",\n  PRIMARY KEY (%1)").arg(t.keyColumns().join(QStringLiteral(", "))),
                       indexes);
    }
    // The table made again with the auto column's own line in place of its
    // line and of a key of the table's own; AUTOINCREMENT goes past the
    // largest key.
    QStringList addCounterSql(const Table& t, const QString& definition, const QStringList& indexes) const override {
        const Column* a = t.autoColumn();
        if (!a) return {};
        QStringList lines = body(t.name, definition).split(QLatin1Char('\n'));
        const qsizetype i = columnLine(lines, t.name, a->name);
        const bool comma = lines[i].trimmed().endsWith(QLatin1Char(','));
        lines[i] = QStringLiteral("  ") + columnDefinition(*a) + (comma ? QStringLiteral(",") : QString());
        static const QRegularExpression tableKey(QStringLiteral("^\\s*(CONSTRAINT\\s+\\S+\\s+)?PRIMARY\\s+KEY\\s*\\("),
                                                 QRegularExpression::CaseInsensitiveOption);
        lines.removeIf([](const QString& line) { return tableKey.match(line).hasMatch(); });
        QString last = lines.last().trimmed();
        if (last.endsWith(QLatin1Char(','))) {
            last.chop(1);
            lines.last() = QStringLiteral("  ") + last;
        }
        return rebuild(t.name, lines.join(QLatin1Char('\n')), indexes);
    }
    // The table made again with the checks at the end of their columns' lines.
    QStringList addLengthChecksSql(const QString& table, const QList<Column>& columns, const QString& definition,
                                   const QStringList& indexes) const override {
        QStringList lines = body(table, definition).split(QLatin1Char('\n'));
        for (const Column& c : columns) {
            const qsizetype i = columnLine(lines, table, c.name);
            QString line = lines[i];
            const bool comma = line.trimmed().endsWith(QLatin1Char(','));
            line = line.trimmed();
            if (comma) line.chop(1);
            lines[i] = QStringLiteral("  ") + line + lengthCheck(c, QStringLiteral("length"), checkedLength(c)) +
                       (comma ? QStringLiteral(",") : QString());
        }
        return rebuild(table, lines.join(QLatin1Char('\n')), indexes);
    }
    // SQLite changes no column in place: the table is made again with the
    // columns' new lines in its definition (one line a column, as
    // createTable writes it), the rest as the site has it.
    QStringList alterColumnsSql(const QString& table, const QList<std::pair<Column, QString>>& columns, const QString& definition,
                                const QStringList& indexes) const override {
        QStringList lines = body(table, definition).split(QLatin1Char('\n'));
        for (const auto& [c, keptType] : columns) {
            const qsizetype i = columnLine(lines, table, c.name);
            const bool comma = lines[i].trimmed().endsWith(QLatin1Char(','));
            lines[i] = QStringLiteral("  ") + columnDefinition(c, keptType) + (comma ? QStringLiteral(",") : QString());
        }
        return rebuild(table, lines.join(QLatin1Char('\n')), indexes);
    }
    QString textLengthSql(const QString& column) const override { return QStringLiteral("length(%1)").arg(column); }

private:
    // The line of a table's definition (one a column) that defines the column.
    static qsizetype columnLine(const QStringList& lines, const QString& table, const QString& column) {
        const QRegularExpression start(QStringLiteral("^\\s*\"?%1\"?\\s").arg(column), QRegularExpression::CaseInsensitiveOption);
        for (qsizetype i = 0; i < lines.size(); ++i)
            if (start.match(lines[i]).hasMatch()) return i;
        KorvaneFunctions::Raise(GenericDbError, QStringLiteral("Colonne %1 introuvable dans la définition de la table %2").arg(column, table));
    }
    // Each "CHECK (...)" of a CREATE TABLE, its parentheses matched, outside
    // quoted names and texts.
    static QStringList checkClauses(const QString& sql) {
        QStringList out;
        static const QRegularExpression word(QStringLiteral("\\bCHECK\\s*\\("), QRegularExpression::CaseInsensitiveOption);
        QChar quote;
        for (qsizetype i = 0; i < sql.size(); ++i) {
            const QChar ch = sql[i];
            if (!quote.isNull()) {
                if (ch == quote) quote = QChar();
                continue;
            }
            if (ch == u'\'' || ch == u'"' || ch == u'`' || ch == u'[') {
                quote = ch == u'[' ? QChar(u']') : ch;
                continue;
            }
            if (ch != u'C' && ch != u'c') continue;
            const QRegularExpressionMatch m = word.match(sql, i, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
            if (!m.hasMatch() || (i > 0 && (sql[i - 1].isLetterOrNumber() || sql[i - 1] == u'_'))) continue;
            int depth = 0;
            QChar inner;
            qsizetype j = m.capturedEnd() - 1;
            for (; j < sql.size(); ++j) {
                const QChar c = sql[j];
                if (!inner.isNull()) {
                    if (c == inner) inner = QChar();
                } else if (c == u'\'' || c == u'"') {
                    inner = c;
                } else if (c == u'(') {
                    ++depth;
                } else if (c == u')' && --depth == 0) {
                    break;
                }
            }
            out << QStringLiteral("CHECK ") + sql.mid(m.capturedEnd() - 1, j - m.capturedEnd() + 2).simplified();
            i = j;
        }
        return out;
    }
    // What is between the outer parentheses of a CREATE TABLE.
    static QString body(const QString& table, const QString& definition) {
        const qsizetype open = definition.indexOf(QLatin1Char('('));
        const qsizetype close = definition.lastIndexOf(QLatin1Char(')'));
        if (open < 0 || close < open) KorvaneFunctions::Raise(GenericDbError, QStringLiteral("Définition illisible de la table %1").arg(table));
        return definition.mid(open + 1, close - open - 1).trimmed();
    }
    // The table made again with `body` as its definition, as SQLite's
    // documentation gives it: a copy under another name, the old one
    // dropped, the copy renamed, its indexes made again; the key counter kept.
    static QStringList rebuild(const QString& table, const QString& body, const QStringList& indexes) {
        const QString t = CheckIdentifier(table);
        const QString copy = QStringLiteral("kv_rebuild_") + t;
        QStringList out{
            QStringLiteral("DROP TABLE IF EXISTS %1").arg(copy),
            QStringLiteral("CREATE TABLE %1 (\n  %2\n)").arg(copy, body),
            QStringLiteral("INSERT INTO %1 SELECT * FROM %2").arg(copy, t),
            QStringLiteral("DELETE FROM sqlite_sequence WHERE name = '%1'").arg(copy),
            QStringLiteral("INSERT INTO sqlite_sequence (name, seq) SELECT '%1', seq FROM sqlite_sequence WHERE name = '%2'").arg(copy, t),
            QStringLiteral("DROP TABLE %1").arg(t),
            QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(copy, t),
        };
        return out + indexes;
    }

public:
    QString foreignKeyChecksSql(bool on) const override {
        return on ? QStringLiteral("PRAGMA foreign_keys = ON") : QStringLiteral("PRAGMA foreign_keys = OFF");
    }

    bool isLocalFile() const override { return true; }
    void setTarget(QSqlDatabase& db, const ConnectionTarget& t) const override { db.setDatabaseName(t.server); }
    QString connectionDescription(const ConnectionTarget& t) const override {
        return QStringLiteral("DRIVER=") + driver() + QStringLiteral(";DBQ=") + t.server;
    }
    // Read-only, so that a wrong path fails instead of creating an empty file.
    QString lookupConnectOptions() const override { return QStringLiteral("QSQLITE_OPEN_READONLY"); }
    QString connectOptions(const QString&) const override { return QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"); }
    void prepareConnection(QSqlDatabase& db) const override {
        const QVariant v = db.driver()->handle();
        sqlite3* h = nullptr;
        if (v.isValid() && qstrcmp(v.typeName(), "sqlite3*") == 0) h = *static_cast<sqlite3* const*>(v.constData());
        if (!h) KorvaneFunctions::Raise(GenericDbError, QStringLiteral("Connexion SQLite sans accès au moteur"));
        if (kvci::Register(h) != SQLITE_OK) KorvaneFunctions::Raise(GenericDbError, QString::fromUtf8(sqlite3_errmsg(h)));
        // Opening never reads the file: the first statement tells whether it is a database.
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")))
            KorvaneFunctions::Raise(GenericDbError, QStringLiteral("Le fichier '%1' n'est pas une base de données SQLite (%2).")
                                      .arg(db.databaseName(), describe(q.lastError())));
        // References are checked by SQLite only where each connection asks for it.
        if (!q.exec(QStringLiteral("PRAGMA foreign_keys = ON")))
            KorvaneFunctions::Raise(GenericDbError, QStringLiteral("PRAGMA foreign_keys : %1").arg(describe(q.lastError())));
        // A write-ahead log with normal sync: a commit costs no flush of its own,
        // the file stays whole on a power loss (only the last commits may go).
        // A read-only look at a file leaves its journal as it is.
        if (db.connectOptions().contains(QLatin1String("QSQLITE_OPEN_READONLY"))) return;
        for (const char* pragma : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=NORMAL"})
            if (!q.exec(QString::fromLatin1(pragma)))
                KorvaneFunctions::Raise(GenericDbError, QStringLiteral("%1 : %2").arg(QString::fromLatin1(pragma), describe(q.lastError())));
    }

private:
    static QString typeOf(const Column& c) {
        // MySQL's names keep the affinities SQLite wants (INT → INTEGER, CHAR → TEXT ...).
        switch (c.type) {
        case ColType::Int: return QStringLiteral("INTEGER");
        case ColType::SmallInt: return QStringLiteral("SMALLINT");
        case ColType::TinyInt: return QStringLiteral("TINYINT");
        case ColType::BigInt: return QStringLiteral("BIGINT");
        case ColType::Char: return QStringLiteral("CHAR(%1)").arg(c.length);
        case ColType::VarChar: return QStringLiteral("VARCHAR(%1)").arg(c.length);
        case ColType::Text:
        case ColType::MediumText:
        case ColType::LongText: return QStringLiteral("TEXT");
        case ColType::Decimal: return QStringLiteral("DECIMAL(%1,%2)").arg(c.length).arg(c.scale);
        case ColType::Double: return QStringLiteral("DOUBLE");
        case ColType::Float: return QStringLiteral("FLOAT");
        case ColType::Blob:
        case ColType::LongBlob: return QStringLiteral("BLOB");
        }
        return QString();
    }
};

}  // namespace

const Dialect& Sqlite() {
    static const SqliteDialect instance;
    return instance;
}

}  // namespace KorvaneData::dialects
