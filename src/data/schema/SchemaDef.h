#pragma once
// The schema description (schema.def, format in README.md beside it) read
// into tables, columns and indexes; the dialects turn it into DDL.
#include <QList>
#include <QString>
#include <QStringList>

namespace KorvaneData::schema {

enum class ColType { Int, SmallInt, TinyInt, BigInt, Char, VarChar, Text, MediumText, LongText, Decimal, Double, Float, Blob, LongBlob };

// What a column accepts of a value a user types or imports ("domain ..." on
// its line); the data layer refuses anything else before the engine sees it
// (data/Domains.h). `nodomain 'reason'` marks a number or date the program
// computes itself.
struct Domain {
    // Line: a text of one line (no line break, tab or other control character);
    // Name: such a line that is not blanks only; Cell: a storage cell, a name
    // or a number from 1.
    enum class Kind { Undeclared, None, Whole, Number, Date, DateTime, Line, Name, Cell };
    Kind kind = Kind::Undeclared;
    bool hasMin = false, hasMax = false;
    double min = 0, max = 0;  // as written; the column's own limits where not
    bool allowEmpty = false;  // '' stands for "none"
    QString label;            // the field as the user knows it ("Prix du contrat")
    QString reason;           // nodomain: why the program alone writes it
};

struct Column {
    QString name;
    ColType type = ColType::Int;
    int length = 0;  // char(n), varchar(n), decimal(p,s): n or p
    int scale = 0;   // decimal(p,s): s
    bool key = false;
    bool autoIncrement = false;
    bool nullable = false;
    bool hasDefault = false;
    QString defaultValue;  // a text literal's content, or a number as written
    bool defaultIsText = false;
    bool caseInsensitive = true;  // text types: ci (default) or bin
    Domain domain;

    bool isText() const;     // char, varchar and the text types
    bool isInteger() const;  // int, smallint, tinyint, bigint
    bool isBlob() const;
    // The most characters the column takes on every engine: n for char(n)
    // and varchar(n), MariaDB's sizes for the text types (latin1: one byte a
    // character); 0 when it holds no text.
    int maxChars() const;
    // The type as written in the description ("varchar(50)").
    QString typeText() const;
};

struct Index {
    QStringList columns;
    bool unique = false;
};

// A reference the database keeps: every non-NULL value of `column` is a key
// of `parent` (its one key column). Deleting a parent row still referred to,
// or writing a value no parent row has, is refused.
struct ForeignKey {
    QString column;
    QString parent;
    QString parentColumn;
    // "fk_<table>_<column>", cut to 60 characters.
    QString name(const QString& table) const;
};

// A reference the program keeps itself, where the database cannot (a 0 or a
// name standing for "none", rows older than their parents): every save that
// adds a use locks the parent row, and its deletion locks it and counts the
// uses again. `reason` says why no foreign key is possible.
struct GuardedReference {
    QString column;
    QString parent;
    QString parentColumn;
    QString reason;
};

// Two date columns of a row where the second is never before the first
// ("order (datedebut, datefin)").
struct OrderedPair {
    QString first;
    QString second;
};

// A use through a list: a row of this table names in `column` a value that
// the rows of `list` carry in `listColumn`, each list row naming its
// `parent` by `listParentColumn` (the list's own reference to it): an
// exchange account names a raw material, which a cereal's list holds. While
// a row uses a value, neither the parent nor the list row holding it may be
// deleted. `column` is itself a guarded reference: every save that adds a
// use holds its row (`owner`), and the deletion locks the owners of the
// values it would take away, then counts the uses.
struct ListReference {
    QString column;
    QString list;
    QString listColumn;
    QString parent;
    QString listParentColumn;
    QString owner;
    QString ownerColumn;
    QString reason;
};

// A state of the row that gates later actions (a note invoiced, a trip
// archived): never written blind. An UPDATE that sets it either follows a
// read of it under the row's lock, or names in its own WHERE the state it
// expects (and the action refuses when no row changed).
struct StateColumn {
    QString column;
    QString gates;  // what it gates, for the checker's message
};

struct Table {
    QString name;
    QList<Column> columns;
    QList<Index> indexes;
    QList<ForeignKey> foreignKeys;
    QList<GuardedReference> guardedReferences;
    QList<OrderedPair> ordered;
    QList<ListReference> listReferences;
    QList<StateColumn> states;

    const Column* column(const QString& name) const;
    QStringList keyColumns() const;
    const Column* autoColumn() const;
    // A reference to another row (key, foreign or guarded): its domain is the parent's rows.
    bool isReference(const QString& column) const;
};

struct Schema {
    QList<Table> tables;
    const Table* table(const QString& name) const;
};

// Reads a description; a fault raises a KvError naming the line.
Schema Parse(const QString& text);
// The project's own description, compiled into the program.
const Schema& ProjectSchema();
// maxChars() of a column of the project's description; 0 when it holds no
// text or is not described.
int ColumnLength(const QString& table, const QString& column);

}  // namespace KorvaneData::schema
