#pragma once
// What the engines' dialects share: helpers for building their statements, and
// the one instance of each that DialectFor hands out.
#include "data/Dialect.h"
#include "data/schema/SchemaDef.h"

#include <functional>

namespace qv::dialects {

// Checked table names joined by ", ", for the statements that take a table list.
QString tableList(const QStringList& tables);
// The driver's native error code, trimmed.
QString nativeCode(const QSqlError& e);
// The most useful text of a driver error.
QString describe(const QSqlError& e);
// "NOT NULL DEFAULT x", "NULL DEFAULT x" or "NULL".
QString nullAndDefault(const schema::Column& c, const Dialect& d);
// The CREATE INDEX statements of a table; part gives a column's entry in the index.
QStringList createIndexes(const schema::Table& t, const std::function<QString(const schema::Column&)>& part);

const Dialect& MySql();
const Dialect& Sqlite();
const Dialect& Postgres();

}  // namespace qv::dialects
