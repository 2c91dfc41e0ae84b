#include "data/DialectShared.h"

#include <QSqlQuery>

#include <mysql.h>

namespace KorvaneData::dialects {

using schema::Column;
using schema::ColType;
using schema::Table;

namespace {

// MariaDB / MySQL: the reference.

class MySqlDialect : public Dialect {
public:
    DbKind kind() const override { return DbKind::MySQL; }
    QString name() const override { return QStringLiteral("MariaDB"); }
    QString driver() const override { return QStringLiteral("QMYSQL"); }
    QString typeName() const override { return QStringLiteral("mysql"); }

    QString lastInsertIdSql() const override { return QStringLiteral("SELECT LAST_INSERT_ID() AS lastid;"); }
    QString exactText(const QString& expr) const override { return QStringLiteral("CAST(%1 AS BINARY)").arg(expr); }
    SqlStatement nextAutoIncrementSql(const QString& table, const QString&) const override {
        return {QStringLiteral("SELECT AUTO_INCREMENT AS nextid FROM information_schema.TABLES "
                               "WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = ?"),
                {table}};
    }
    bool unknownNextKeyIsOne() const override { return true; }
    QList<SqlStatement> setAutoIncrementSql(const QString& table, const QString&, qint64 next) const override {
        return {{QStringLiteral("ALTER TABLE %1 AUTO_INCREMENT = %2;").arg(table).arg(next), {}}};
    }
    QString reorderTableSql(const QString& table, const QString& field) const override {
        return QStringLiteral("ALTER TABLE %1 ORDER BY %2;").arg(table, field);
    }
    SqlStatement checkTablesSql(const QStringList& tables) const override {
        return {QStringLiteral("CHECK TABLE ") + tableList(tables) + QLatin1Char(';'), {}};
    }
    SqlStatement repairTablesSql(const QStringList& tables) const override {
        return {QStringLiteral("REPAIR TABLE ") + tableList(tables) + QLatin1Char(';'), {}};
    }
    QStringList optimiseTablesSql(const QStringList& tables) const override {
        return {QStringLiteral("OPTIMIZE TABLE ") + tableList(tables) + QLatin1Char(';')};
    }
    QString deleteLimit(const QString& table, const QString& where, int limit) const override {
        return QStringLiteral("DELETE FROM %1 WHERE %2 LIMIT %3").arg(table, where).arg(limit);
    }
    QString insertDefaultValues(const QString& table) const override {
        return QStringLiteral("INSERT INTO %1 () VALUES ()").arg(table);
    }
    QString escapeText(const QString& text) const override {
        QString s = text;
        s.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
        s.replace(QLatin1Char('\''), QStringLiteral("''"));
        return s;
    }

    QStringList createTable(const Table& t) const override {
        QStringList defs;
        for (const Column& c : t.columns) {
            QString def = c.name + QLatin1Char(' ') + typeOf(c);
            if (c.isText() && !c.caseInsensitive) def += QStringLiteral(" COLLATE latin1_bin");
            defs << def + QLatin1Char(' ') + nullAndAuto(c);
        }
        if (!t.keyColumns().isEmpty()) defs << QStringLiteral("PRIMARY KEY (%1)").arg(t.keyColumns().join(QStringLiteral(", ")));
        for (const schema::ForeignKey& fk : t.foreignKeys) defs << foreignKeyClause(t, fk);
        QStringList out;
        out << QStringLiteral("CREATE TABLE %1 (\n  %2\n) ENGINE=InnoDB DEFAULT CHARSET=latin1 COLLATE=latin1_swedish_ci")
                   .arg(t.name, defs.join(QStringLiteral(",\n  ")));
        // Long texts can only be indexed on a prefix.
        out << createIndexes(t, [](const Column& c) {
            const bool longText = c.isBlob() || c.type == ColType::Text || c.type == ColType::MediumText ||
                                  c.type == ColType::LongText;
            return longText ? c.name + QStringLiteral("(255)") : c.name;
        });
        return out;
    }
    QString columnCatalogueSql() const override {
        // COLUMN_KEY says "PRI" of a unique index's column too where the table has no key.
        return QStringLiteral("SELECT c.TABLE_NAME, c.COLUMN_NAME, c.COLUMN_TYPE, c.IS_NULLABLE, c.COLUMN_DEFAULT, c.COLLATION_NAME, "
                              "s.COLUMN_NAME IS NOT NULL, c.EXTRA LIKE '%auto_increment%' "
                              "FROM information_schema.COLUMNS c LEFT JOIN information_schema.STATISTICS s "
                              "ON s.TABLE_SCHEMA = c.TABLE_SCHEMA AND s.TABLE_NAME = c.TABLE_NAME AND s.COLUMN_NAME = c.COLUMN_NAME "
                              "AND s.INDEX_NAME = 'PRIMARY' WHERE c.TABLE_SCHEMA = DATABASE() ORDER BY c.TABLE_NAME, c.ORDINAL_POSITION");
    }
    QString catalogueType(const Column& c) const override { return typeOf(c).toLower(); }
    QString catalogueCollation(const Column& c) const override {
        if (!c.isText()) return QString();
        return c.caseInsensitive ? QStringLiteral("latin1_swedish_ci") : QStringLiteral("latin1_bin");
    }
    // The character set spelt out: a table of the former program may have
    // another one, or another collation, as its default.
    QString columnDefinition(const Column& c, const QString& keptType = QString()) const override {
        QString def = c.name + QLatin1Char(' ') + (keptType.isEmpty() ? typeOf(c) : keptType);
        if (c.isText() && (keptType.isEmpty() || isTextType(keptType)))
            def += QStringLiteral(" CHARACTER SET latin1 COLLATE ") + catalogueCollation(c);
        return def + QLatin1Char(' ') + nullAndAuto(c);
    }
    QString addColumnSql(const QString& table, const Column& c, const QString& after) const override {
        QString sql = QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(CheckIdentifier(table), columnDefinition(c));
        return after.isEmpty() ? sql + QStringLiteral(" FIRST") : sql + QStringLiteral(" AFTER ") + CheckIdentifier(after);
    }
    // The counter goes with the key: the server keeps none on a column outside one.
    QStringList addPrimaryKeySql(const Table& t, const QString&, const QStringList&) const override {
        QString sql = QStringLiteral("ALTER TABLE %1 ADD PRIMARY KEY (%2)").arg(CheckIdentifier(t.name), t.keyColumns().join(QStringLiteral(", ")));
        if (const Column* a = t.autoColumn()) sql += QStringLiteral(", MODIFY ") + columnDefinition(*a);
        return {sql};
    }
    // The server sets the counter past the largest key.
    QStringList addCounterSql(const Table& t, const QString&, const QStringList&) const override {
        const Column* a = t.autoColumn();
        if (!a) return {};
        return {QStringLiteral("ALTER TABLE %1 MODIFY %2").arg(CheckIdentifier(t.name), columnDefinition(*a))};
    }
    // Unless the session says otherwise, a 0 in the column takes the next number.
    bool counterRenumbersZero() const override { return true; }
    // One statement: the server copies the table once for all its columns.
    QStringList alterColumnsSql(const QString& table, const QList<std::pair<Column, QString>>& columns, const QString&,
                                const QStringList&) const override {
        QStringList parts;
        for (const auto& column : columns) parts << QStringLiteral("MODIFY ") + columnDefinition(column.first, column.second);
        return {QStringLiteral("ALTER TABLE %1 %2").arg(CheckIdentifier(table), parts.join(QStringLiteral(", ")))};
    }
    // The server will not retype a column a reference joins, even with its
    // checks off.
    QString typeHoldingReferencesSql() const override {
        return QStringLiteral("SELECT TABLE_NAME, CONSTRAINT_NAME, COLUMN_NAME, REFERENCED_TABLE_NAME, REFERENCED_COLUMN_NAME "
                              "FROM information_schema.KEY_COLUMN_USAGE WHERE TABLE_SCHEMA = DATABASE() AND REFERENCED_TABLE_NAME IS NOT NULL");
    }
    QString dropForeignKeySql(const QString& table, const QString& name) const override {
        return QStringLiteral("ALTER TABLE %1 DROP FOREIGN KEY %2").arg(CheckIdentifier(table), CheckIdentifier(name));
    }
    // An index is named on its table.
    QString dropIndexSql(const QString& table, const QString& name) const override {
        return QStringLiteral("DROP INDEX %1 ON %2").arg(CheckIdentifier(name), CheckIdentifier(table));
    }
    QString schemaChangeChecksSql(bool on) const override {
        return on ? QStringLiteral("SET foreign_key_checks = 1") : QStringLiteral("SET foreign_key_checks = 0");
    }
    QString tableListSql() const override {
        return QStringLiteral("SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE()");
    }
    QString indexCatalogueSql() const override {
        return QStringLiteral("SELECT TABLE_NAME, INDEX_NAME, COLUMN_NAME, SEQ_IN_INDEX FROM information_schema.STATISTICS "
                              "WHERE TABLE_SCHEMA = DATABASE() "
                              "UNION ALL SELECT TABLE_NAME, NULL, COLUMN_NAME, ORDINAL_POSITION FROM information_schema.COLUMNS "
                              "WHERE TABLE_SCHEMA = DATABASE() ORDER BY 1, 2, 4");
    }

    QString foreignKeyCatalogueSql() const override {
        return QStringLiteral("SELECT TABLE_NAME, COLUMN_NAME, REFERENCED_TABLE_NAME FROM information_schema.KEY_COLUMN_USAGE "
                              "WHERE TABLE_SCHEMA = DATABASE() AND REFERENCED_TABLE_NAME IS NOT NULL");
    }

    // A site of the former program keeps its keys INT UNSIGNED and the
    // columns naming them INT: the server takes a reference only between
    // columns of one type.
    SqlStatement referenceColumnTypesSql(const QString& table, const QString& column, const QString& parent,
                                         const QString& parentColumn) const override {
        return {QStringLiteral("SELECT c.COLUMN_TYPE, p.COLUMN_TYPE, c.IS_NULLABLE, c.COLUMN_DEFAULT FROM information_schema.COLUMNS c, "
                               "information_schema.COLUMNS p WHERE c.TABLE_SCHEMA = DATABASE() AND p.TABLE_SCHEMA = DATABASE() "
                               "AND c.TABLE_NAME = ? AND c.COLUMN_NAME = ? AND p.TABLE_NAME = ? AND p.COLUMN_NAME = ?"),
                {table, column, parent, parentColumn}};
    }
    QString changeColumnTypeSql(const QString& table, const QString& column, const QString& type, bool nullable,
                                const QVariant& defaultValue) const override {
        QString sql = QStringLiteral("ALTER TABLE `%1` MODIFY `%2` %3 %4").arg(table, column, type, nullable ? QStringLiteral("NULL") : QStringLiteral("NOT NULL"));
        // A whole number as the server gives it back; anything else is left out.
        bool number = false;
        defaultValue.toString().toLongLong(&number);
        if (number) sql += QStringLiteral(" DEFAULT ") + defaultValue.toString();
        return sql;
    }

    bool ddlIsTransactional() const override { return false; }
    // A named lock is the server's, not the database's: the name carries the
    // database's (hashed, within the 64 characters a name may have).
    QString schemaLockSql() const override {
        return QStringLiteral("SELECT GET_LOCK(CONCAT('quiverton-schema-', MD5(DATABASE())), 600)");
    }
    // The session reads committed rows (prepareConnection); this one
    // transaction reads from one snapshot, taken at its first plain read.
    QString snapshotBeforeBeginSql() const override { return QStringLiteral("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ"); }
    QString schemaUnlockSql() const override {
        return QStringLiteral("SELECT RELEASE_LOCK(CONCAT('quiverton-schema-', MD5(DATABASE())))");
    }
    bool upgradesSchema() const override { return true; }
    bool hasServerAccounts() const override { return true; }

    QString lookupConnectOptions() const override { return QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=5"); }
    QString connectOptions(const QString& dbOption) const override {
        QString opts = QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=10");
        // The connection's option value keeps the ODBC driver's flags; its
        // "found rows" flag (2) makes UPDATE count matched rows, not changed ones.
        bool ok = false;
        const qint64 flags = dbOption.trimmed().toLongLong(&ok);
        if (ok && (flags & 2)) opts += QStringLiteral(";CLIENT_FOUND_ROWS");
        return opts;
    }
    void prepareConnection(QSqlDatabase& db) const override {
        // MySQL 8 serves table statistics (AUTO_INCREMENT) from a cache unless told not to.
        QSqlQuery q(db);
        if (q.exec(QStringLiteral("SELECT VERSION()")) && q.next()) {
            const QString v = q.value(0).toString();
            if (!v.contains(QLatin1String("MariaDB"), Qt::CaseInsensitive) && v.section(QLatin1Char('.'), 0, 0).toInt() >= 8)
                q.exec(QStringLiteral("SET SESSION information_schema_stats_expiry = 0"));
        }
        // Each statement reads what is committed, as on PostgreSQL: a save that
        // locks its rows first then reads them as the workstation before it left
        // them, not as the snapshot its first read took. A server logging
        // statements refuses writes at that level: it keeps its own.
        if (q.exec(QStringLiteral("SELECT @@log_bin, @@binlog_format")) && q.next() &&
            (q.value(0).toInt() == 0 || q.value(1).toString().compare(QLatin1String("STATEMENT"), Qt::CaseInsensitive) != 0))
            q.exec(QStringLiteral("SET SESSION TRANSACTION ISOLATION LEVEL READ COMMITTED"));
    }
    bool isConnectionLost(const QSqlError& e, const QSqlDatabase&) const override {
        // 2006 gone away, 2013 lost during query, 1053 server shutdown,
        // 1927 connection killed (MariaDB), 2055 lost with a system error, 4031 idle disconnect.
        static const QList<int> codes = {2006, 2013, 1053, 1927, 2055, 4031};
        return codes.contains(nativeCode(e).toInt());
    }
    bool pauseBeforeReconnect(const QSqlError& e) const override { return nativeCode(e).toInt() == 2006; }
    std::optional<DbFailure> lostConnection(const QSqlDatabase& db) const override {
        MYSQL* mysql = driverHandle<MYSQL*>(db, {"st_mysql*", "MYSQL*"});
        if (!mysql) return std::nullopt;
        // The server never speaks first: a socket it has closed (or a broken one) means it is gone.
        const my_socket fd = mysql_get_socket(mysql);
        if (fd != MARIADB_INVALID_SOCKET && !peerClosed(fd)) return std::nullopt;
        // The client library then tells how, and lets the connection go.
        if (mysql_ping(mysql) == 0) return std::nullopt;
        return DbFailure{qint32(mysql_errno(mysql)), QString::fromUtf8(mysql_error(mysql))};
    }
    ConnectFailure classifyConnectFailure(const QSqlError& e, const QString&, const QString&) const override {
        switch (nativeCode(e).toInt()) {
        case 2002:  // can't connect through the local socket
        case 2003:  // can't connect to the server
        case 2005:  // unknown server host
            return ConnectFailure::Unreachable;
        case 1044:  // access denied to the database
        case 1045:  // access denied (user, password)
        case 1698:  // access denied (authentication plugin)
            return ConnectFailure::AccessDenied;
        default: return ConnectFailure::Other;
        }
    }

private:
    QString nullAndAuto(const Column& c) const {
        return nullAndDefault(c, *this) + (c.autoIncrement ? QStringLiteral(" AUTO_INCREMENT") : QString());
    }
    static bool isTextType(const QString& type) {
        return type.contains(QLatin1String("char"), Qt::CaseInsensitive) || type.contains(QLatin1String("text"), Qt::CaseInsensitive);
    }
    static QString typeOf(const Column& c) {
        switch (c.type) {
        case ColType::Int: return QStringLiteral("INT");
        case ColType::SmallInt: return QStringLiteral("SMALLINT");
        case ColType::TinyInt: return QStringLiteral("TINYINT");
        case ColType::BigInt: return QStringLiteral("BIGINT");
        case ColType::Char: return QStringLiteral("CHAR(%1)").arg(c.length);
        case ColType::VarChar: return QStringLiteral("VARCHAR(%1)").arg(c.length);
        case ColType::Text: return QStringLiteral("TEXT");
        case ColType::MediumText: return QStringLiteral("MEDIUMTEXT");
        case ColType::LongText: return QStringLiteral("LONGTEXT");
        case ColType::Decimal: return QStringLiteral("DECIMAL(%1,%2)").arg(c.length).arg(c.scale);
        case ColType::Double: return QStringLiteral("DOUBLE");
        case ColType::Float: return QStringLiteral("FLOAT");
        case ColType::Blob: return QStringLiteral("BLOB");
        case ColType::LongBlob: return QStringLiteral("LONGBLOB");
        }
        return QString();
    }
};

}  // namespace

const Dialect& MySql() {
    static const MySqlDialect instance;
    return instance;
}

}  // namespace KorvaneData::dialects
