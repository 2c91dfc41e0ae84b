#include "data/Dialect.h"

#include "data/Connection.h"
#include "data/Kvci.h"
#include "data/schema/SchemaDef.h"
#include "base/KvError.h"

#include <QHash>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlQuery>

#include <libpq-fe.h>
#include <netdb.h>
#include <poll.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <fcntl.h>

namespace qv {

using schema::Column;
using schema::ColType;
using schema::Table;

namespace {

// ---------------------------------------------------------------------------
// Shared pieces

// Checked table names joined by ", ", for the statements that take a table list.
QString tableList(const QStringList& tables) {
    QStringList names;
    for (const QString& t : tables) names << CheckIdentifier(t);
    return names.join(QStringLiteral(", "));
}

QString nativeCode(const QSqlError& e) { return e.nativeErrorCode().trimmed(); }

QString describe(const QSqlError& e) {
    QString d = e.databaseText().trimmed();
    if (d.isEmpty()) d = e.driverText().trimmed();
    if (d.isEmpty()) d = e.text().trimmed();
    return d;
}

// Index names must be unique per database on PostgreSQL and at most 63/64
// characters everywhere.
QString indexName(const Table& t, const schema::Index& ix) {
    QString name = (ix.unique ? QStringLiteral("ux_") : QStringLiteral("ix_")) + t.name + QLatin1Char('_') +
                   ix.columns.join(QLatin1Char('_'));
    if (name.size() > 60)
        name = name.left(55) + QLatin1Char('_') +
               QString::number(qHash(name) & 0xFFFF, 16).rightJustified(4, QLatin1Char('0'));
    return name;
}

QString zeroDefault(const Column& c) {
    return (c.isText() || c.isBlob()) ? QStringLiteral("''") : QStringLiteral("0");
}

// "NOT NULL DEFAULT x", "NULL DEFAULT x" or "NULL".
QString nullAndDefault(const Column& c, const Dialect& d) {
    QString def;
    if (c.hasDefault) def = c.defaultIsText ? d.quoteText(c.defaultValue) : c.defaultValue;
    if (c.nullable) return def.isEmpty() ? QStringLiteral("NULL") : QStringLiteral("NULL DEFAULT ") + def;
    if (c.autoIncrement) return QStringLiteral("NOT NULL");
    return QStringLiteral("NOT NULL DEFAULT ") + (def.isEmpty() ? zeroDefault(c) : def);
}

QStringList createIndexes(const Table& t, const std::function<QString(const Column&)>& part) {
    QStringList out;
    for (const schema::Index& ix : t.indexes) {
        QStringList cols;
        for (const QString& name : ix.columns) cols << part(*t.column(name));
        out << QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
                   .arg(ix.unique ? QStringLiteral("UNIQUE ") : QString(), indexName(t, ix), t.name, cols.join(QStringLiteral(", ")));
    }
    return out;
}

// ---------------------------------------------------------------------------
// MariaDB / MySQL: the reference.

class MySqlDialect : public Dialect {
public:
    DbKind kind() const override { return DbKind::MySQL; }
    QString name() const override { return QStringLiteral("MariaDB"); }
    QString driver() const override { return QStringLiteral("QMYSQL"); }

    QString lastInsertIdSql() const override { return QStringLiteral("SELECT LAST_INSERT_ID() AS lastid;"); }
    SqlStatement nextAutoIncrementSql(const QString& table, const QString&) const override {
        return {QStringLiteral("SELECT AUTO_INCREMENT AS nextid FROM information_schema.TABLES "
                               "WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = ?"),
                {table}};
    }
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
            def += QLatin1Char(' ') + nullAndDefault(c, *this);
            if (c.autoIncrement) def += QStringLiteral(" AUTO_INCREMENT");
            defs << def;
        }
        if (!t.keyColumns().isEmpty()) defs << QStringLiteral("PRIMARY KEY (%1)").arg(t.keyColumns().join(QStringLiteral(", ")));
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
    QString tableListSql() const override {
        return QStringLiteral("SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE()");
    }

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
    }
    bool isConnectionLost(const QSqlError& e, const QSqlDatabase&) const override {
        // 2006 gone away, 2013 lost during query, 1053 server shutdown,
        // 1927 connection killed (MariaDB), 2055 lost with a system error, 4031 idle disconnect.
        static const QList<int> codes = {2006, 2013, 1053, 1927, 2055, 4031};
        return codes.contains(nativeCode(e).toInt());
    }
    bool pauseBeforeReconnect(const QSqlError& e) const override { return nativeCode(e).toInt() == 2006; }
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

// ---------------------------------------------------------------------------
// SQLite: the case- and accent-insensitive collation "KVCI" and a LIKE with
// the same folding (and MySQL's "\" escape) are registered on each connection
// (see Kvci.h).

class SqliteDialect : public Dialect {
public:
    DbKind kind() const override { return DbKind::SQLite; }
    QString name() const override { return QStringLiteral("SQLite"); }
    QString driver() const override { return QStringLiteral("QSQLITE"); }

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
        for (const Column& c : t.columns) {
            if (&c == autoCol) {
                // Only this exact form takes the rowid and never reuses a key.
                defs << c.name + QStringLiteral(" INTEGER PRIMARY KEY AUTOINCREMENT");
                continue;
            }
            QString def = c.name + QLatin1Char(' ') + typeOf(c);
            if (c.isText()) def += c.caseInsensitive ? QStringLiteral(" COLLATE KVCI") : QStringLiteral(" COLLATE BINARY");
            def += QLatin1Char(' ') + nullAndDefault(c, *this);
            defs << def;
        }
        if (!autoCol && !t.keyColumns().isEmpty())
            defs << QStringLiteral("PRIMARY KEY (%1)").arg(t.keyColumns().join(QStringLiteral(", ")));
        QStringList out;
        out << QStringLiteral("CREATE TABLE %1 (\n  %2\n)").arg(t.name, defs.join(QStringLiteral(",\n  ")));
        out << createIndexes(t, [](const Column& c) { return c.name; });
        return out;
    }
    QString tableListSql() const override {
        return QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name <> 'sqlite_sequence'");
    }

    QString connectOptions(const QString&) const override { return QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"); }
    void prepareConnection(QSqlDatabase& db) const override {
        const QVariant v = db.driver()->handle();
        sqlite3* h = nullptr;
        if (v.isValid() && qstrcmp(v.typeName(), "sqlite3*") == 0) h = *static_cast<sqlite3* const*>(v.constData());
        if (!h) Raise(GenericDbError, QStringLiteral("Connexion SQLite sans accès au moteur"));
        if (kvci::Register(h) != SQLITE_OK) Raise(GenericDbError, QString::fromUtf8(sqlite3_errmsg(h)));
        // Opening never reads the file: the first statement tells whether it is a database.
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")))
            Raise(GenericDbError, QStringLiteral("Le fichier '%1' n'est pas une base de données SQLite (%2).")
                                      .arg(db.databaseName(), describe(q.lastError())));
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

// ---------------------------------------------------------------------------
// PostgreSQL: "=" through an ICU nondeterministic collation; LIKE, which
// PostgreSQL refuses on such columns, through kv_fold (see likeCi).

enum class Reach { Ok, Unreachable };

// Whether a TCP connection to host:port can be made within a few seconds.
Reach probeTcp(const QString& host, const QString& port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* res = nullptr;
    const QByteArray h = (host.isEmpty() ? QStringLiteral("localhost") : host).toUtf8();
    const QByteArray p = (port.isEmpty() ? QStringLiteral("5432") : port).toUtf8();
    if (getaddrinfo(h.constData(), p.constData(), &hints, &res) != 0 || !res) return Reach::Unreachable;
    Reach result = Reach::Unreachable;
    for (addrinfo* ai = res; ai && result != Reach::Ok; ai = ai->ai_next) {
        const int fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, ai->ai_protocol);
        if (fd < 0) continue;
        int rc = ::connect(fd, ai->ai_addr, ai->ai_addrlen);
        if (rc != 0 && errno == EINPROGRESS) {
            pollfd pfd{fd, POLLOUT, 0};
            if (::poll(&pfd, 1, 3000) == 1) {
                int err = 0;
                socklen_t len = sizeof err;
                getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
                rc = err == 0 ? 0 : -1;
            }
        }
        if (rc == 0) result = Reach::Ok;
        ::close(fd);
    }
    freeaddrinfo(res);
    return result;
}

class PgDialect : public Dialect {
public:
    DbKind kind() const override { return DbKind::PostgreSQL; }
    QString name() const override { return QStringLiteral("PostgreSQL"); }
    QString driver() const override { return QStringLiteral("QPSQL"); }

    QString lastInsertIdSql() const override { return QStringLiteral("SELECT kv_lastid() AS lastid;"); }
    SqlStatement nextAutoIncrementSql(const QString& table, const QString& field) const override {
        return {QStringLiteral("SELECT CASE WHEN s IS NULL THEN NULL ELSE "
                               "COALESCE(pg_sequence_last_value(CAST(s AS regclass)), 0) + 1 END AS nextid "
                               "FROM (SELECT pg_get_serial_sequence(?, ?) AS s) q"),
                {table, field}};
    }
    QList<SqlStatement> setAutoIncrementSql(const QString& table, const QString& field, qint64 next) const override {
        if (next > 1)
            return {{QStringLiteral("SELECT setval(pg_get_serial_sequence(?, ?), ?, true)"), {table, field, next - 1}}};
        return {{QStringLiteral("SELECT setval(pg_get_serial_sequence(?, ?), 1, false)"), {table, field}}};
    }
    QStringList optimiseTablesSql(const QStringList& tables) const override {
        return {QStringLiteral("VACUUM ANALYZE ") + tableList(tables)};
    }
    QString deleteLimit(const QString& table, const QString& where, int limit) const override {
        return QStringLiteral("DELETE FROM %1 WHERE ctid IN (SELECT ctid FROM %1 WHERE %2 LIMIT %3)")
            .arg(table, where)
            .arg(limit);
    }
    QString insertDefaultValues(const QString& table) const override {
        return QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table);
    }
    QString likeCi(const QString& expr, const QString& pattern) const override {
        return QStringLiteral("kv_fold(%1) COLLATE \"C\" LIKE kv_fold(%2)").arg(expr, pattern);
    }

    QStringList preamble() const override {
        return {
            QStringLiteral("CREATE COLLATION IF NOT EXISTS kvci (provider = icu, locale = 'und-u-ks-level1', "
                           "deterministic = false)"),
            // Lower case, accents off: the folding LIKE needs (see likeCi).
            QStringLiteral("CREATE OR REPLACE FUNCTION kv_fold(t text) RETURNS text LANGUAGE sql IMMUTABLE STRICT AS $$ "
                           "SELECT translate(lower(t COLLATE \"und-x-icu\"), "
                           "'àáâãäåāçćčèéêëēėęìíîïīñńòóôõöøōùúûüūýÿž', "
                           "'aaaaaaaccceeeeeeeiiiiinnooooooouuuuuyyz') $$"),
            // MySQL's LAST_INSERT_ID() gives 0 before any insert; lastval() fails.
            QStringLiteral("CREATE OR REPLACE FUNCTION kv_lastid() RETURNS bigint LANGUAGE plpgsql VOLATILE AS $$ "
                           "BEGIN RETURN lastval(); "
                           "EXCEPTION WHEN object_not_in_prerequisite_state THEN RETURN 0; END $$"),
            // A key inserted explicitly moves the counter past it, as on MySQL.
            QStringLiteral("CREATE OR REPLACE FUNCTION kv_sync_serial() RETURNS trigger LANGUAGE plpgsql AS $$ "
                           "DECLARE seq text := pg_get_serial_sequence(quote_ident(TG_TABLE_SCHEMA) || '.' || "
                           "quote_ident(TG_TABLE_NAME), TG_ARGV[0]); top bigint; cur bigint; called boolean; "
                           "BEGIN "
                           "EXECUTE format('SELECT max(%I) FROM %I.%I', TG_ARGV[0], TG_TABLE_SCHEMA, TG_TABLE_NAME) INTO top; "
                           "EXECUTE format('SELECT last_value, is_called FROM %s', seq) INTO cur, called; "
                           "IF top IS NOT NULL AND (top > cur OR (top = cur AND NOT called)) THEN "
                           "PERFORM setval(seq, top, true); END IF; "
                           "RETURN NULL; END $$"),
            // NULL given for an auto key takes the next number, as on MySQL
            // ("INSERT INTO liste_element VALUES (NULL, ...)").
            QStringLiteral("CREATE OR REPLACE FUNCTION kv_null_key() RETURNS trigger LANGUAGE plpgsql AS $$ "
                           "BEGIN "
                           "IF to_jsonb(NEW) ->> TG_ARGV[0] IS NULL THEN "
                           "NEW := jsonb_populate_record(NEW, jsonb_build_object(TG_ARGV[0], "
                           "nextval(pg_get_serial_sequence(quote_ident(TG_TABLE_SCHEMA) || '.' || "
                           "quote_ident(TG_TABLE_NAME), TG_ARGV[0])))); "
                           "END IF; "
                           "RETURN NEW; END $$"),
        };
    }
    QStringList createTable(const Table& t) const override {
        QStringList defs;
        for (const Column& c : t.columns) {
            QString def = c.name + QLatin1Char(' ') + typeOf(c);
            if (c.autoIncrement) def += QStringLiteral(" GENERATED BY DEFAULT AS IDENTITY");
            if (c.isText()) def += c.caseInsensitive ? QStringLiteral(" COLLATE kvci") : QStringLiteral(" COLLATE \"C\"");
            def += QLatin1Char(' ') + nullAndDefault(c, *this);
            defs << def;
        }
        if (!t.keyColumns().isEmpty()) defs << QStringLiteral("PRIMARY KEY (%1)").arg(t.keyColumns().join(QStringLiteral(", ")));
        QStringList out;
        out << QStringLiteral("CREATE TABLE %1 (\n  %2\n)").arg(t.name, defs.join(QStringLiteral(",\n  ")));
        out << createIndexes(t, [](const Column& c) { return c.name; });
        if (const Column* a = t.autoColumn()) {
            out << QStringLiteral("CREATE TRIGGER %1_kv_null BEFORE INSERT ON %1 FOR EACH ROW "
                                  "EXECUTE FUNCTION kv_null_key('%2')")
                       .arg(t.name, a->name);
            out << QStringLiteral("CREATE TRIGGER %1_kv_sync AFTER INSERT ON %1 FOR EACH STATEMENT "
                                  "EXECUTE FUNCTION kv_sync_serial('%2')")
                       .arg(t.name, a->name);
        }
        return out;
    }
    QString tableListSql() const override {
        return QStringLiteral("SELECT table_name FROM information_schema.tables WHERE table_schema = current_schema()");
    }

    QString connectOptions(const QString&) const override { return QStringLiteral("connect_timeout=10"); }
    bool isConnectionLost(const QSqlError& e, const QSqlDatabase& db) const override {
        const QString code = nativeCode(e);
        if (code.startsWith(QLatin1String("08")) || code == QLatin1String("57P01") || code == QLatin1String("57P02") ||
            code == QLatin1String("57P03"))
            return true;
        // A dropped socket leaves no SQLSTATE: ask libpq about the connection itself.
        if (!db.isValid() || !db.driver()) return false;
        const QVariant v = db.driver()->handle();
        if (v.isValid() && qstrcmp(v.typeName(), "PGconn*") == 0) {
            PGconn* conn = *static_cast<PGconn* const*>(v.constData());
            return conn && PQstatus(conn) == CONNECTION_BAD;
        }
        return false;
    }
    ConnectFailure classifyConnectFailure(const QSqlError& e, const QString& host, const QString& port) const override {
        // libpq gives no code for a failed connection: reachability is tested
        // directly; a refused login is told by the server's message.
        if (probeTcp(host, port) == Reach::Unreachable) return ConnectFailure::Unreachable;
        const QString text = e.text();
        for (const char* word : {"authentication", "authentification", "pg_hba.conf"})
            if (text.contains(QLatin1String(word), Qt::CaseInsensitive)) return ConnectFailure::AccessDenied;
        return ConnectFailure::Other;
    }

private:
    static QString typeOf(const Column& c) {
        switch (c.type) {
        case ColType::Int: return QStringLiteral("integer");
        case ColType::SmallInt:
        case ColType::TinyInt: return QStringLiteral("smallint");
        case ColType::BigInt: return QStringLiteral("bigint");
        // MySQL drops CHAR's padding when reading; PostgreSQL's char(n) would keep it.
        case ColType::Char:
        case ColType::VarChar: return QStringLiteral("varchar(%1)").arg(c.length);
        case ColType::Text:
        case ColType::MediumText:
        case ColType::LongText: return QStringLiteral("text");
        case ColType::Decimal: return QStringLiteral("numeric(%1,%2)").arg(c.length).arg(c.scale);
        case ColType::Double: return QStringLiteral("double precision");
        case ColType::Float: return QStringLiteral("real");
        case ColType::Blob:
        case ColType::LongBlob: return QStringLiteral("bytea");
        }
        return QString();
    }
};

}  // namespace

// ---------------------------------------------------------------------------
// Defaults shared by the dialects

QString Dialect::reorderTableSql(const QString&, const QString&) const { return QString(); }
SqlStatement Dialect::checkTablesSql(const QStringList&) const { return {}; }
SqlStatement Dialect::repairTablesSql(const QStringList&) const { return {}; }
QStringList Dialect::optimiseTablesSql(const QStringList&) const { return {}; }


QString Dialect::likeCi(const QString& expr, const QString& pattern) const {
    return expr + QStringLiteral(" LIKE ") + pattern;
}

QString Dialect::escapeText(const QString& text) const {
    QString s = text;
    return s.replace(QLatin1Char('\''), QStringLiteral("''"));
}

void Dialect::prepareConnection(QSqlDatabase&) const {}

bool Dialect::isConnectionLost(const QSqlError&, const QSqlDatabase&) const { return false; }

bool Dialect::pauseBeforeReconnect(const QSqlError&) const { return false; }

Dialect::ConnectFailure Dialect::classifyConnectFailure(const QSqlError&, const QString&, const QString&) const {
    return ConnectFailure::Other;
}

const Dialect& DialectFor(DbKind kind) {
    static const MySqlDialect mysql;
    static const SqliteDialect sqlite;
    static const PgDialect pg;
    switch (kind) {
    case DbKind::MySQL: return mysql;
    case DbKind::SQLite: return sqlite;
    case DbKind::PostgreSQL: return pg;
    }
    return mysql;
}

const Dialect* DialectForType(const QString& dbType) {
    const QString t = dbType.toLower();
    if (t == QLatin1String("mysql")) return &DialectFor(DbKind::MySQL);
    if (t == QLatin1String("psql")) return &DialectFor(DbKind::PostgreSQL);
    if (t == QLatin1String("msaccess") || t == QLatin1String("sqlite")) return &DialectFor(DbKind::SQLite);
    return nullptr;
}

bool IsIdentifier(const QString& name) {
    if (name.isEmpty() || name.size() > 64) return false;
    for (QChar c : name)
        if (!(c.isDigit() && c.unicode() < 128) && !(c.unicode() < 128 && c.isLetter()) && c != QLatin1Char('_'))
            return false;
    return true;
}

const QString& CheckIdentifier(const QString& name) {
    if (!IsIdentifier(name)) Raise(Err::InvalidCall, QStringLiteral("Nom de table ou de champ invalide : « %1 »").arg(name));
    return name;
}

DbFailure DbFailureOf(const QSqlError& error) {
    const QString code = nativeCode(error);
    const QString text = describe(error);
    bool ok = false;
    const int n = code.toInt(&ok);
    // MySQL's server numbers mean something to whoever reads the log; other
    // engines' codes go in front of the text.
    if (ok && n != 0 && CurrentDialect().kind() == DbKind::MySQL) return {n, text};
    if (!code.isEmpty()) return {GenericDbError, QStringLiteral("[%1] %2").arg(code, text)};
    return {GenericDbError, text};
}

}  // namespace qv
