#pragma once
// The one place that knows which database engine the program talks to.
//
// One dialect object per kind of engine: MariaDB/MySQL (the reference), SQLite
// (the embedded database and the former Access files) and PostgreSQL. Code
// elsewhere writes portable SQL and asks the dialect for the few shapes that
// differ:
//
//   const KorvaneData::Dialect& d = KorvaneData::CurrentDialect();
//   Execute(d.deleteLimit("stock_op", "idmp = ?", 1), {idmp});
//   OpenReq("SELECT idmp FROM mp WHERE " + d.likeCi("nommp", "?"), {pattern});
//   QString where = d.alwaysTrue();   // "1=1", where MySQL code wrote "WHERE 1 AND ..."
//
// Text comparison: MySQL's case- and accent-insensitive collation is the
// reference. "=" on a text column of the fresh schema ignores case and accents
// on every engine ("ble" finds "BLÉ"). LIKE does too on MySQL and SQLite, but
// PostgreSQL refuses LIKE on such a column: code that needs a LIKE on text
// writes it with likeCi(), which gives the right shape on every engine.
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>
#include <utility>

namespace KorvaneData {

namespace schema {
struct Table;
struct Column;
}

enum class DbKind { MySQL, SQLite, PostgreSQL };

// The number and description of a driver failure, as raised to callers:
// the server's own error number where it is one, else the generic 0x80004005
// with the engine's code (SQLSTATE, ...) in front of the text.
struct DbFailure {
    qint32 number;
    QString description;
};

// Where a connection goes: a file (server), or a server, port, database and account.
struct ConnectionTarget {
    QString server;
    QString port;
    QString database;
    QString user;
    QString password;
    QString option;
};

// A statement with its bound values ("?" placeholders).
struct SqlStatement {
    QString sql;
    QVariantList params;
};

class Dialect {
public:
    virtual ~Dialect() = default;

    virtual DbKind kind() const = 0;
    // "MariaDB", "SQLite", "PostgreSQL".
    virtual QString name() const = 0;
    // The Qt SQL driver.
    virtual QString driver() const = 0;
    // The engine's own word in connection addresses ("mysql", "psql", "sqlite").
    virtual QString typeName() const = 0;

    // --- Keys given by the engine ---------------------------------------
    // One row, column "lastid": the key given to the last row inserted on
    // this connection, 0 (or NULL) before any insert. (PostgreSQL: a key
    // inserted explicitly past the counter moves the counter, and then reads
    // as the last key given.)
    virtual QString lastInsertIdSql() const = 0;
    // One row, column "nextid": the key the engine will give to the next row
    // of table (whose auto key is field); NULL when it cannot tell.
    virtual SqlStatement nextAutoIncrementSql(const QString& table, const QString& field) const = 0;
    // When nextAutoIncrementSql gives NULL: true, the next key is 1 (MySQL's
    // answer for a table without a counter); false, the largest key plus one.
    virtual bool unknownNextKeyIsOne() const { return false; }
    // Statements that make the engine give `next` as the next key.
    virtual QList<SqlStatement> setAutoIncrementSql(const QString& table, const QString& field, qint64 next) const = 0;
    // "ALTER TABLE ... ORDER BY ..." where the engine has it, else empty.
    virtual QString reorderTableSql(const QString& table, const QString& field) const;

    // --- Maintenance ----------------------------------------------------
    // The tables are checked identifiers. An empty statement: the engine has no such operation.
    // Check of the tables: rows with the columns "Msg_type" ("error", "warning",
    // "status", ...), "Table" and "Msg_text", as MySQL's CHECK TABLE gives them.
    virtual SqlStatement checkTablesSql(const QStringList& tables) const;
    // Repair of the tables, rows of the same shape.
    virtual SqlStatement repairTablesSql(const QStringList& tables) const;
    // Statements that reclaim space and refresh statistics in place (result not read).
    virtual QStringList optimiseTablesSql(const QStringList& tables) const;
    // Writes a compacted copy of the whole database file to the path bound to
    // its one "?", for engines that are a local file (else empty).
    virtual QString compactIntoSql() const { return QString(); }
    // Whether the copy that compactIntoSql wrote at path opens and reads back whole.
    virtual bool checkCompactedCopy(const QString& path) const;

    // --- Statement shapes -----------------------------------------------
    // DELETE of at most `limit` rows matching `where` (a condition that may
    // hold "?" placeholders, bound in order as usual).
    virtual QString deleteLimit(const QString& table, const QString& where, int limit) const = 0;
    // A condition that is always true, to start "WHERE ... AND ..." chains.
    QString alwaysTrue() const { return QStringLiteral("1=1"); }
    // INSERT of a row made only of the columns' defaults.
    virtual QString insertDefaultValues(const QString& table) const = 0;
    // Case- and accent-insensitive "expr LIKE pattern" (both SQL expressions,
    // usually a column and "?"); "\" escapes "%" and "_" in the pattern.
    virtual QString likeCi(const QString& expr, const QString& pattern) const;
    // The text expr as compared and grouped byte for byte, whatever its
    // column's collation: GROUP BY it to tell "c1" from "C1".
    virtual QString exactText(const QString& expr) const;
    // The text escaped for use between single quotes (SQLEsc): quotes doubled,
    // and on MySQL backslashes doubled too.
    virtual QString escapeText(const QString& text) const;
    // The text as a quoted SQL literal.
    QString quoteText(const QString& text) const { return QLatin1Char('\'') + escapeText(text) + QLatin1Char('\''); }

    // --- Schema ---------------------------------------------------------
    // Objects the tables rely on (collations, functions), created first.
    virtual QStringList preamble() const { return {}; }
    // CREATE TABLE, then its CREATE INDEX statements and helpers.
    virtual QStringList createTable(const schema::Table& table) const = 0;
    // One row per table of the connected database (used to spot an empty one).
    virtual QString tableListSql() const = 0;
    // A lock of the whole database between connections, taken while a start
    // looks whether the database is new and makes its schema, so that two
    // first starts at once make it once: a SELECT whose one value is 1 once
    // the lock is held (it waits for another connection's), and the SELECT
    // that gives it back. Empty on a file, which its own write lock keeps.
    virtual QString schemaLockSql() const { return QString(); }
    // A transaction whose reads all see one state of the database
    // (Reads::Snapshot, data/Transaction.h): the statement run before it
    // begins, and the one run as its first.
    virtual QString snapshotBeforeBeginSql() const { return QString(); }
    virtual QString snapshotAfterBeginSql() const { return QString(); }
    virtual QString schemaUnlockSql() const { return QString(); }
    // The indexes and columns of the connected database's tables, in one
    // read: rows (table, index, column, position), the index NULL for a
    // table's own column; an index's columns come in their order.
    virtual QString indexCatalogueSql() const = 0;
    // One row per reference the connected database keeps, with the columns
    // (table, column, parent table), names as the database gives them.
    virtual QString foreignKeyCatalogueSql() const = 0;
    // Statements that give an existing table the reference `clause` (a
    // "CONSTRAINT ... FOREIGN KEY ..." as createTable writes it), run in one
    // transaction. `definition` and `indexes`: the table's CREATE statement
    // and its indexes' as the database holds them (tableDefinitionSql), which
    // SQLite needs: it cannot add a constraint to a table, the table is made
    // again with it and its rows copied.
    virtual QStringList addForeignKeySql(const QString& table, const QString& clause, const QString& definition,
                                         const QStringList& indexes) const;
    // Rows (kind, sql): the table's CREATE statement ("table") and its
    // indexes' ("index"); empty when addForeignKeySql does not need them.
    virtual SqlStatement tableDefinitionSql(const QString&) const { return {}; }
    // One row (column type, parent column type, column nullable "YES"/"NO",
    // column default) for a reference's two columns, where the engine wants
    // them of one type to keep it; empty where it does not.
    virtual SqlStatement referenceColumnTypesSql(const QString&, const QString&, const QString&, const QString&) const {
        return {};
    }
    // Gives table.column the type `type`, keeping its nullability and default.
    virtual QString changeColumnTypeSql(const QString&, const QString&, const QString&, bool, const QVariant&) const {
        return QString();
    }
    // Turns the engine's checks of references on or off on this connection
    // (outside a transaction); empty where they are always on.
    virtual QString foreignKeyChecksSql(bool) const { return QString(); }
    // --- An existing site's tables brought to the description -----------
    // Rows (table, column, type, nullable "YES"/"NO", default, collation, in
    // the primary key 1/0, numbered by the engine's counter 1/0) of the
    // connected database's columns, as its catalogue writes them.
    virtual QString columnCatalogueSql() const = 0;
    // How that catalogue writes a described column's type and collation
    // (empty: the catalogue does not tell it).
    virtual QString catalogueType(const schema::Column& c) const = 0;
    virtual QString catalogueCollation(const schema::Column&) const { return QString(); }
    // The column as a table definition writes it; `keptType` (as the
    // catalogue gives it) instead of the described type when not empty.
    virtual QString columnDefinition(const schema::Column& c, const QString& keptType = QString()) const = 0;
    // Adds the column to an existing table.
    virtual QString addColumnSql(const QString& table, const schema::Column& c, const QString& after) const;
    // Statements that give existing columns of `table` the definitions
    // `columns` (each with its kept type, or empty), in one change of the
    // table where the engine can. `definition` and `indexes`: as for
    // addForeignKeySql.
    virtual QStringList alterColumnsSql(const QString& table, const QList<std::pair<schema::Column, QString>>& columns,
                                        const QString& definition, const QStringList& indexes) const = 0;
    // Rows (table, constraint, column, parent table, parent column) of the
    // references that keep their columns from changing type, and the
    // statement that drops one (empty where a reference does not hold a
    // type: the change goes through with it).
    virtual QString typeHoldingReferencesSql() const { return QString(); }
    virtual QString dropForeignKeySql(const QString&, const QString&) const { return QString(); }
    // The statement that drops an index of the table.
    virtual QString dropIndexSql(const QString& table, const QString& name) const;
    // The length in characters of the column's values taken as text.
    virtual QString textLengthSql(const QString& column) const { return QStringLiteral("CHAR_LENGTH(%1)").arg(column); }
    // The longest text a fresh table's CHECK lets into the column, where the
    // engine needs one to refuse what MariaDB refuses; 0 where it has none.
    virtual int checkedLength(const schema::Column&) const { return 0; }
    // Rows (table, text) of the CHECK constraints the connected database
    // holds; empty where the fresh schema has none to compare.
    virtual QString checkCatalogueSql() const { return QString(); }
    // The CHECK clauses one row of that catalogue holds, each as
    // "CHECK (...)" (SQLite gives a table's whole CREATE statement).
    virtual QStringList checksIn(const QString& text) const { return {text}; }
    // Statements that give existing columns of `table` their length
    // CHECK (checkedLength); `definition` and `indexes` as for addForeignKeySql.
    // Statements that give the existing table its described primary key
    // (it has none); `definition` and `indexes` as for addForeignKeySql.
    // With the table's auto column given its counter, as addCounterSql.
    virtual QStringList addPrimaryKeySql(const schema::Table& table, const QString& definition, const QStringList& indexes) const;
    // Statements that give the table's auto column, already its primary key,
    // the engine's counter as a fresh table has it, its next number past the
    // largest key; `definition` and `indexes` as for addForeignKeySql.
    virtual QStringList addCounterSql(const schema::Table&, const QString&, const QStringList&) const { return {}; }
    // Putting the counter back gives a row whose key is 0 another key.
    virtual bool counterRenumbersZero() const { return false; }
    virtual QStringList addLengthChecksSql(const QString&, const QList<schema::Column>&, const QString&, const QStringList&) const {
        return {};
    }
    // Turns the checks of references off (and on again) around changes of
    // the tables they join; empty where the engine needs none.
    virtual QString schemaChangeChecksSql(bool on) const { return foreignKeyChecksSql(on); }
    // A failed CREATE TABLE is undone by rolling back (MySQL commits each one at once).
    virtual bool ddlIsTransactional() const { return true; }
    // The upgrade steps, written for the former program's MySQL databases,
    // apply; other engines' databases are always made at the current version.
    virtual bool upgradesSchema() const { return false; }
    // The server has accounts of its own that the program may manage.
    virtual bool hasServerAccounts() const { return false; }

    // --- Connection -----------------------------------------------------
    // The database is a local file named by the address, not a server's.
    virtual bool isLocalFile() const { return false; }
    // Points db at the target: the file, or the server, port, database and account.
    virtual void setTarget(QSqlDatabase& db, const ConnectionTarget& target) const;
    // The description of the connection kept in DBConnectionString.
    virtual QString connectionDescription(const ConnectionTarget& target) const;
    // "SERVER=...;PORT=...;DATABASE=...;UID=...;OPTION=...", the part without the driver.
    static QString serverDescription(const ConnectionTarget& target);
    // Connect options for a read-only lookup database (the postal codes).
    virtual QString lookupConnectOptions() const = 0;
    // Connect options for QSqlDatabase::setConnectOptions.
    virtual QString connectOptions(const QString& dbOption) const = 0;
    // Runs once on every new connection, before any statement of ours.
    virtual void prepareConnection(QSqlDatabase& db) const;
    // The statement failed because the connection to the server is gone.
    virtual bool isConnectionLost(const QSqlError& error, const QSqlDatabase& db) const;
    // Whether to wait a little before reconnecting after that failure.
    virtual bool pauseBeforeReconnect(const QSqlError& error) const;
    // The open connection is already gone (the server closed it while it was
    // idle: a restart, a KILL, an idle timeout): how the driver tells it;
    // nullopt while it looks alive. Asked before a statement that may not be
    // run twice; costs no round trip to a live server.
    virtual std::optional<DbFailure> lostConnection(const QSqlDatabase& db) const;

    enum class ConnectFailure { Unreachable, AccessDenied, Other };
    // Why opening a connection failed, from the driver's error codes.
    virtual ConnectFailure classifyConnectFailure(const QSqlError& error, const QString& host,
                                                  const QString& port) const;
};

const Dialect& DialectFor(DbKind kind);
// The dialect of a connection kind ("mysql", "psql", "msaccess", "sqlite"),
// nullptr for any other text.
const Dialect* DialectForType(const QString& dbType);
// The dialect of the shared connection; before any connection, the one of
// DBType, else MySQL's.
const Dialect& CurrentDialect();

// Table and field names put into SQL text come from our own code: only
// letters, digits and "_" pass. Returns the name; raises otherwise.
bool IsIdentifier(const QString& name);
const QString& CheckIdentifier(const QString& name);

DbFailure DbFailureOf(const QSqlError& error);
constexpr qint32 GenericDbError = qint32(0x80004005u);

}  // namespace KorvaneData
