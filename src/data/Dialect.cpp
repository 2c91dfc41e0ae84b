/*
 * Builds the SQL text and error values that hold for more than one engine, and picks the dialect
 * object for a connection. The helpers in the dialects namespace turn schema columns, indexes and
 * foreign keys into clauses. The Dialect methods are the fallbacks an engine gets when it
 * overrides nothing: plain standard SQL, or an empty result meaning it has no such step. Names
 * given as plain text go through CheckIdentifier before they enter a statement, while column,
 * index and key names from the schema description are mostly written as they stand. DbFailureOf
 * joins nativeCode and describe into the number and text callers see.
 */
#include "data/Dialect.h"

// The common part of the dialects and the choice among them; each engine's
// own shapes are in DialectMySql.cpp, DialectSqlite.cpp and DialectPostgres.cpp.
#include "data/Connection.h"
#include "data/DialectShared.h"
#include "base/KvError.h"

#include <QHash>

#include <poll.h>

namespace KorvaneData {

using schema::Column;
using schema::Table;

namespace dialects {

// Checked table names joined by ", ", for the statements that take a table list.
QString tableList(const QStringList& tables) {
    QStringList names;
    // One bad name raises here, so no partial list is returned; an empty list gives an empty text.
    for (const QString& t : tables) names << CheckIdentifier(t);
    return names.join(QStringLiteral(", "));
}

QString nativeCode(const QSqlError& e) { return e.nativeErrorCode().trimmed(); }

// Asks without waiting (timeout 0). Waiting data alone does not count as closed: POLLIN is
// requested but not tested in revents. POLLRDHUP has to be requested to be reported, whereas the
// other three flags come back unasked.
bool peerClosed(int fd) {
    pollfd p{fd, POLLIN | POLLRDHUP, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) != 0;
}

// Takes the first text that is not blank, the server's own words before the driver's.
QString describe(const QSqlError& e) {
    QString d = e.databaseText().trimmed();
    if (d.isEmpty()) d = e.driverText().trimmed();
    if (d.isEmpty()) d = e.text().trimmed();
    return d;
}

namespace {

// Index names must be unique per database on PostgreSQL and at most 63/64
// characters everywhere.
QString indexName(const Table& t, const schema::Index& ix) {
    QString name = (ix.unique ? QStringLiteral("ux_") : QStringLiteral("ix_")) + t.name + QLatin1Char('_') +
                   ix.columns.join(QLatin1Char('_'));
    // The hash covers the whole name, so two long names with the same first 55 characters normally
    // still differ. The result is 55 + 1 + 4 = 60 characters; the padding keeps a small hash such
    // as 2f at four digits, 002f.
    if (name.size() > 60)
        name = name.left(55) + QLatin1Char('_') +
               QString::number(qHash(name) & 0xFFFF, 16).rightJustified(4, QLatin1Char('0'));
    return name;
}

QString zeroDefault(const Column& c) {
    return (c.isText() || c.isBlob()) ? QStringLiteral("''") : QStringLiteral("0");
}

}  // namespace

// "NOT NULL DEFAULT x", "NULL DEFAULT x" or "NULL".
QString nullAndDefault(const Column& c, const Dialect& d) {
    QString def;
    // A text default is quoted even when empty, so it becomes '' and still counts as a default
    // below; an empty default that is not text counts as none.
    if (c.hasDefault) def = c.defaultIsText ? d.quoteText(c.defaultValue) : c.defaultValue;
    if (c.nullable) return def.isEmpty() ? QStringLiteral("NULL") : QStringLiteral("NULL DEFAULT ") + def;
    // The engine supplies this key itself, so a described default is dropped.
    if (c.autoIncrement) return QStringLiteral("NOT NULL");
    return QStringLiteral("NOT NULL DEFAULT ") + (def.isEmpty() ? zeroDefault(c) : def);
}

// A limit of 0 or less means no CHECK. The leading space lets the result be appended straight to a
// column definition.
QString lengthCheck(const Column& c, const QString& function, int n) {
    if (n <= 0) return QString();
    return QStringLiteral(" CHECK (%1(%2) <= %3)").arg(function, c.name).arg(n);
}

// The limit to check, or 0 for lengthCheck to skip it. With unchecked at 255, a column of 30
// characters gives 30 and one of 255 gives 0.
int lengthBelow(const Column& c, int unchecked) {
    const int n = c.maxChars();
    return n > 0 && n < unchecked ? n : 0;
}

QString foreignKeyClause(const Table& t, const schema::ForeignKey& fk) {
    return QStringLiteral("CONSTRAINT %1 FOREIGN KEY (%2) REFERENCES %3 (%4)").arg(fk.name(t.name), fk.column, fk.parent, fk.parentColumn);
}

// The caller's part decides how each column is written inside the index. Every indexed column must
// exist in the table, because the result of the lookup is dereferenced untested.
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

}  // namespace dialects

using dialects::describe;
using dialects::nativeCode;

// ---------------------------------------------------------------------------
// Defaults shared by the dialects

QString Dialect::reorderTableSql(const QString&, const QString&) const { return QString(); }
SqlStatement Dialect::checkTablesSql(const QStringList&) const { return {}; }
SqlStatement Dialect::repairTablesSql(const QStringList&) const { return {}; }
QStringList Dialect::optimiseTablesSql(const QStringList&) const { return {}; }
// The position argument is ignored here, so the statement names no place for the new column.
QString Dialect::addColumnSql(const QString& table, const Column& c, const QString&) const {
    return QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(CheckIdentifier(table), columnDefinition(c));
}
// The stored definition and indexes are not needed where ALTER TABLE can add the key in place.
QStringList Dialect::addPrimaryKeySql(const Table& t, const QString&, const QStringList&) const {
    return {QStringLiteral("ALTER TABLE %1 ADD PRIMARY KEY (%2)").arg(CheckIdentifier(t.name), t.keyColumns().join(QStringLiteral(", ")))};
}
QStringList Dialect::addForeignKeySql(const QString& table, const QString& clause, const QString&, const QStringList&) const {
    return {QStringLiteral("ALTER TABLE %1 ADD %2").arg(CheckIdentifier(table), clause)};
}


QString Dialect::dropIndexSql(const QString&, const QString& name) const {
    return QStringLiteral("DROP INDEX %1").arg(CheckIdentifier(name));
}

QString Dialect::likeCi(const QString& expr, const QString& pattern) const {
    return expr + QStringLiteral(" LIKE ") + pattern;
}

QString Dialect::exactText(const QString& expr) const { return expr + QStringLiteral(" COLLATE BINARY"); }

QString Dialect::escapeText(const QString& text) const {
    QString s = text;
    return s.replace(QLatin1Char('\''), QStringLiteral("''"));
}

// A dialect that overrides compactIntoSql must override this too, or its copies are reported as
// not whole.
bool Dialect::checkCompactedCopy(const QString&) const { return false; }

void Dialect::setTarget(QSqlDatabase& db, const ConnectionTarget& t) const {
    db.setHostName(t.server);
    bool ok = false;
    const int port = t.port.toInt(&ok);
    // An empty, non-numeric or zero port leaves the driver's default in place.
    if (ok && port > 0) db.setPort(port);
    db.setDatabaseName(t.database);
    db.setUserName(t.user);
    db.setPassword(t.password);
}

// The password is left out, so the description kept for the connection does not hold it.
QString Dialect::serverDescription(const ConnectionTarget& t) {
    QString s = QStringLiteral("SERVER=") + t.server;
    if (!t.port.isEmpty()) s += QStringLiteral(";PORT=") + t.port;
    return s + QStringLiteral(";DATABASE=") + t.database + QStringLiteral(";UID=") + t.user + QStringLiteral(";OPTION=") + t.option;
}

QString Dialect::connectionDescription(const ConnectionTarget& t) const {
    return QStringLiteral("DRIVER=") + driver() + QLatin1Char(';') + serverDescription(t);
}

void Dialect::prepareConnection(QSqlDatabase&) const {}

bool Dialect::isConnectionLost(const QSqlError&, const QSqlDatabase&) const { return false; }

bool Dialect::pauseBeforeReconnect(const QSqlError&) const { return false; }

std::optional<DbFailure> Dialect::lostConnection(const QSqlDatabase&) const { return std::nullopt; }

Dialect::ConnectFailure Dialect::classifyConnectFailure(const QSqlError&, const QString&, const QString&) const {
    return ConnectFailure::Other;
}

const Dialect& DialectFor(DbKind kind) {
    switch (kind) {
    case DbKind::MySQL: return dialects::MySql();
    case DbKind::SQLite: return dialects::Sqlite();
    case DbKind::PostgreSQL: return dialects::Postgres();
    }
    // Reached only by a value outside the enum; the switch has no default.
    return dialects::MySql();
}

// Case is ignored. The caller must test for nullptr before using the result.
const Dialect* DialectForType(const QString& dbType) {
    const QString t = dbType.toLower();
    if (t == QLatin1String("mysql")) return &DialectFor(DbKind::MySQL);
    if (t == QLatin1String("psql")) return &DialectFor(DbKind::PostgreSQL);
    if (t == QLatin1String("msaccess") || t == QLatin1String("sqlite")) return &DialectFor(DbKind::SQLite);
    return nullptr;
}

bool IsIdentifier(const QString& name) {
    if (name.isEmpty() || name.size() > 64) return false;
    // The limit to codes below 128 refuses accented letters and other scripts' digits, which
    // isLetter and isDigit accept. A leading digit passes.
    for (QChar c : name)
        if (!(c.isDigit() && c.unicode() < 128) && !(c.unicode() < 128 && c.isLetter()) && c != QLatin1Char('_'))
            return false;
    return true;
}

// Returns the caller's own reference, not a copy, so the result must not outlive the name passed
// in.
const QString& CheckIdentifier(const QString& name) {
    if (!IsIdentifier(name)) KorvaneFunctions::Raise(KorvaneFunctions::Err::InvalidCall, QStringLiteral("Nom de table ou de champ invalide : « %1 »").arg(name));
    return name;
}

// On MySQL, code 1062 is returned as the number 1062 with the bare text. PostgreSQL's 23505 also
// parses as a number, which is why the engine is tested: it gives GenericDbError and "[23505]
// ...". The engine is that of CurrentDialect, not one read from the error.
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

}  // namespace KorvaneData
