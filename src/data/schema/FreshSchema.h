#pragma once
// A fresh database at schema version 290, made from the project's own
// description (schema.def) in the connected engine's DDL, with the rows a new
// site starts with (seed.sql).
#include "data/Dialect.h"

#include <QHash>
#include <QSqlDatabase>
#include <QVariant>

namespace KorvaneData {

// The network folder shared with the accounting programs (Ceres, Projection):
// the first value of the rows CeresDossier and ProjectionDossier, and the
// default the invoicing exports pass when a row is missing. The exports add
// "/" and the file name themselves.
inline const QString DefaultDossierPartage = QStringLiteral("/mnt/partage");

}  // namespace KorvaneData

namespace KorvaneData {

// Creates every table of the description, then the seed rows (SeedRows). In
// one transaction where the engine's DDL has them (SQLite, PostgreSQL).
// A failure raises a KvError with the driver's number and text.
void CreateFreshSchema(const Dialect& dialect, QSqlDatabase& db);

// Runs seed.sql: settings, value lists, kinds of stock operation and the
// fixed rows (raw material 1 "[autre]", depot 11, ...).
void SeedRows(const Dialect& dialect, QSqlDatabase& db);

// The program's built-in values that seed.sql names as @Name@.
QHash<QString, QVariant> SeedValues();

// The statements of a seed text, each with the values of its @Name@ markers
// bound in order to "?" placeholders. An unknown marker raises.
QList<SqlStatement> SeedStatements(const QString& text, const QHash<QString, QVariant>& values);

}  // namespace KorvaneData
