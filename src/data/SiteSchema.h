#pragma once
// An existing site's tables brought to the fresh schema's description
// (schema.def): a site of the former program once the upgrade chain has run,
// or a database of any engine made by an earlier version of this program.
//
// The program relies on what a fresh database has: a column's default (a new
// batch never writes `conforme`), its type and width, its indexes. The live
// catalogue is read once and compared with the description; what differs is
// changed through the dialect: missing tables and columns added, columns
// given their type, nullability, default and collation (one change per table),
// a missing key and a key's lost counter put back (its next number past the
// largest key), missing indexes made. Where the site's rows cannot take the change (NULLs in
// a column that must not have any, values too long for the described type,
// duplicates under a unique index) that part is left as the site has it and
// reported (table, column, count); no row is changed or deleted. A table or
// column of the site's own is kept and reported.
#include <QStringList>

namespace KorvaneData {

class Dialect;

// The table's CREATE statement and its indexes' as the database holds them,
// where the dialect needs them to change the table (Dialect::tableDefinitionSql).
void ReadTableDefinition(const Dialect& d, const QString& table, QString& definition, QStringList& indexes);

// Brings the connected database to the description; returns the reports
// (also written to the log, and named in the status bar). One read of the
// catalogue when nothing differs.
QStringList ConvergeSiteSchema();

}  // namespace KorvaneData
