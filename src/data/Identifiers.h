#pragma once
// Keys: the one the engine just gave, the one it will give next, and the
// procedures that repair them. Table and field names are checked identifiers.
#include <QString>

namespace KorvaneData {

// The key the engine gave to the row last inserted on the shared connection; 0 before any.
qint32 GetLastInsertID();
// The key the engine will give to the next row of table (field is its key),
// shown by editors before the record is saved.
qint32 GetAutoIncrement(const QString& table, const QString& field);
// The largest value of field plus one; 1 for an empty table.
qint32 GetNextID(const QString& table, const QString& field);
// The lowest free key from 1 up.
qint32 GetFirstFreeID(const QString& table, const QString& field);
// Stores the table's rows in field order (MySQL only; elsewhere nothing).
void ReOrderTable(const QString& table, const QString& field);
// Sets the table's auto-increment counter to GetNextID.
void CorrectAutoIncrement(const QString& table, const QString& field);

}  // namespace KorvaneData
