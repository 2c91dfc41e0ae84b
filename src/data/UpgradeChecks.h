#pragma once
// What an upgrade statement changes, and whether the server already holds it.
//
// The upgrade chain runs on MariaDB/MySQL without transactions: a step broken
// part-way keeps what it did. Before a schema statement runs again, its shape
// (CREATE TABLE, DROP TABLE, ALTER TABLE with ADD / CHANGE / DROP / ADD INDEX
// clauses) is read from its own text and compared with information_schema, so
// that a second run neither fails on "duplicate column" nor adds an index twice.
#include <QList>
#include <QString>
#include <QStringList>

namespace KorvaneData::upgrade {

struct Clause {
    enum Kind {
        AddColumn,     // ADD [COLUMN] `c` ...
        RenameColumn,  // CHANGE `a` `b` ... with a != b
        RetypeColumn,  // CHANGE `a` `a` ...: runs again harmlessly
        DropColumn,    // DROP [COLUMN] `c`
        AddIndex,      // ADD INDEX (`c1`, `c2`)
        Other,
    };
    Kind kind = Other;
    QString column;       // the column added, dropped, or renamed from
    QString newColumn;    // RenameColumn: the new name
    QStringList columns;  // AddIndex: the indexed columns in order
    QString text;         // the clause as written
};

struct StatementShape {
    enum Kind { CreateTable, DropTable, AlterTable, Other };
    Kind kind = Other;
    QString table;
    QList<Clause> clauses;  // AlterTable only
};

// Reads the shape of one statement; anything not recognised is Other.
StatementShape ShapeOf(const QString& sql);

// The current database, through information_schema.
bool TableExists(const QString& table);
bool ColumnExists(const QString& table, const QString& column);
// An index whose columns are exactly these, in this order.
bool IndexExists(const QString& table, const QStringList& columns);

// The statements still needed for sql to have its effect: none when all of it
// is there already, sql itself when none of it is (or when it cannot be told),
// else one ALTER TABLE per clause still missing.
QStringList PendingStatements(const QString& sql);

}  // namespace KorvaneData::upgrade
