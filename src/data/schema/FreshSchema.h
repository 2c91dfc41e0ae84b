#pragma once
// A fresh database at schema version 290, made from the project's own
// description (schema.def) in the connected engine's DDL.
#include "data/Dialect.h"

#include <QSqlDatabase>

namespace qv {

// Creates every table of the description, then the seed rows (SeedRows). In
// one transaction where the engine's DDL has them (SQLite, PostgreSQL).
// A failure raises a KvError with the driver's number and text.
void CreateFreshSchema(const Dialect& dialect, QSqlDatabase& db);

// The rows a fresh database starts with; for now the row `Version` = 290 of
// `parametre`.
void SeedRows(const Dialect& dialect, QSqlDatabase& db);

}  // namespace qv
