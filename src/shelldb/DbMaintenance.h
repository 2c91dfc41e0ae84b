#pragma once
// Maintenance of the shared database: check, repair and optimisation of the
// tables of AppTables, one SQL statement typed by the user, and the repair of
// orphan order lines and of the key counters.
//
// The check, the repair and the optimisation run inside Exec and share its
// failure handling; each engine gives its own statements (Dialect.h), and an
// engine without one gets "Format de base de données non pris en charge !".
// A local SQLite file is compacted into a copy that then replaces it in one
// rename, so the database file is there at every moment.
#include <QList>
#include <QString>
#include <utility>

namespace ShellDb {

// "verifier": checks every table of AppTables and reports warnings and errors.
void VerifierBase();
// "reparer": the same with the repair statement.
void ReparerBase();
// "optimiser": table order, then the engine's optimisation or the file's compaction.
void OptimiserBase();
// "execsqlcmd ": one statement on the shared connection; a failure shows its
// own box and is logged.
void ExecSQLCmd(const QString& statement);

}  // namespace ShellDb

namespace ShellDb {

// Pairs of table and key column, in the order AppOptimize reorders them.
const QList<std::pair<QString, QString>>& OptimizeTables();
// Stores every table of OptimizeTables in key order where the engine can.
void AppOptimize();

}  // namespace ShellDb

namespace ShellDb {

// Order lines whose order no longer exists: lists them and deletes them on Yes.
void CorrigerPbCommandes();

}  // namespace ShellDb

namespace ShellDb {

// The tables whose key counter CorrigerAutoIncrement sets back, with their key column.
const QList<std::pair<QString, QString>>& AutoIncrementTables();
// Sets every counter of AutoIncrementTables to the largest key plus one.
void CorrigerAutoIncrement();

// Registers the procedures above for the word tables.
void InstallMaintenanceCommands();
// Removes the compacted copies that a compaction stopped by a crash or a kill
// left beside the database file: those of this workstation's ended processes,
// and unmarked ones of earlier versions an hour old.
void ClearCompactLeftovers(const QString& databaseFile);

}  // namespace ShellDb
