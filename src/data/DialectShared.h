#pragma once
// What the engines' dialects share: helpers for building their statements, and
// the one instance of each that DialectFor hands out.
#include "data/Dialect.h"
#include "data/schema/SchemaDef.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>

#include <functional>
#include <initializer_list>

namespace KorvaneData::dialects {

// Checked table names joined by ", ", for the statements that take a table list.
QString tableList(const QStringList& tables);
// The driver's native error code, trimmed.
QString nativeCode(const QSqlError& e);
// The most useful text of a driver error.
QString describe(const QSqlError& e);
// "NOT NULL DEFAULT x", "NULL DEFAULT x" or "NULL".
QString nullAndDefault(const schema::Column& c, const Dialect& d);
// " CHECK (<function>(column) <= n)" (the engine's length function given);
// empty for n 0.
QString lengthCheck(const schema::Column& c, const QString& function, int n);
// The text column's length in characters, where it is below `unchecked`; else 0.
int lengthBelow(const schema::Column& c, int unchecked);
// "CONSTRAINT fk_... FOREIGN KEY (column) REFERENCES parent (key)": one
// reference of a table, in the words every engine takes.
QString foreignKeyClause(const schema::Table& t, const schema::ForeignKey& fk);
// The CREATE INDEX statements of a table; part gives a column's entry in the index.
QStringList createIndexes(const schema::Table& t, const std::function<QString(const schema::Column&)>& part);

// The client library's handle of a Qt connection, nullptr for another driver.
// Qt names the type by what the typedef stands for ("st_mysql*" for MYSQL*).
template <typename Handle>
Handle driverHandle(const QSqlDatabase& db, std::initializer_list<const char*> typeNames) {
    if (!db.isValid() || !db.driver()) return nullptr;
    const QVariant v = db.driver()->handle();
    if (!v.isValid()) return nullptr;
    for (const char* name : typeNames)
        if (qstrcmp(v.typeName(), name) == 0) return *static_cast<const Handle*>(v.constData());
    return nullptr;
}
// The server closed its side of a connection we hold idle, or the socket broke.
bool peerClosed(int fd);

const Dialect& MySql();
const Dialect& Sqlite();
const Dialect& Postgres();

}  // namespace KorvaneData::dialects
