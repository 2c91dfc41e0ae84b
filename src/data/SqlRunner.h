#pragma once
// The SQL runner and the record-set procedures.
//
// Values reach SQL as bound parameters: "?" placeholders in the text, the
// values in a QVariantList, in order:
//
//   RecordSet rs = OpenReq("SELECT * FROM mp WHERE nommp = ? AND afficher = ?", {name, "1"});
//   int n = GetCount("SELECT COUNT(*) FROM mp WHERE idstockserie = ?", {idserie});
//   QString v = GetStringValue("SELECT valeurparam FROM parametre WHERE nomparam = ?", "", {key});
//   Execute("UPDATE mp SET afficher = ? WHERE idmp = ?", {"0", idmp});
//
// Binding: QVariant() (or a NULL read from a field) binds NULL; any QString,
// even a null one, binds as text. Table and field names are never bound: they
// come from our own code, and the procedures that take them check them.
//
// OpenReq and the value procedures run through the runner: a lost connection
// to the server is re-opened and the statement run again (at most 3 times, not
// inside a Transaction); any other failure gets the "Erreur d'exécution SQL"
// box, its log lines and its own report, then the pass-up marker reaches the
// caller's Trap. Execute runs directly on the connection: no trace, no box; a
// failure raises a KvError with the driver's number and text. A write is never
// run twice: outside a Transaction, Execute (like the start of a Transaction)
// first re-opens a connection the server has already dropped, with the same
// bound, status text and log lines, then runs once.
#include "data/Dialect.h"
#include "data/RecordSet.h"
#include "base/KvError.h"

#include <QByteArrayView>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

#include <functional>
#include <optional>

namespace KorvaneData {

using KorvaneData::RecordSet;

// Opens a record set on the statement (all rows fetched at once). Here and
// below, `where` tells the row-lock checker who reads (data/LockCheck.h).
RecordSet OpenReq(const QString& sql, const QVariantList& params = {}, const char* where = __builtin_FILE());
// The same, holding only the named columns of each row (those the query
// lacks are left out): a list of a hundred thousand rows keeps what it shows,
// not every column of every row.
RecordSet OpenReqColumns(const QString& sql, const QVariantList& params, const QStringList& columns,
                         const char* where = __builtin_FILE());
// A record set on the table positioned on a new, empty row; save with Update().
RecordSet InsertReq(const QString& table);
// Closes the record set and empties the variable; fails when it is not open.
void CloseRs(RecordSet& rs);

// The statement run directly on the shared connection; the number of rows it
// changed (as the server counts them). `where` tells the row-lock checker
// whether the program or a test's own setup wrote (data/LockCheck.h).
int Execute(const QString& sql, const QVariantList& params = {}, const char* where = __builtin_FILE());

// field of the first row of table whose keyField equals keyValue (bound);
// def when there is no row; a NULL field gives a null QVariant.
QVariant GetField(const QString& table, const QString& field, const QString& keyField, const QVariant& keyValue,
                  const QVariant& def, const char* where = __builtin_FILE());
// First column of the first row as a whole number (half to even); 0 for no row or NULL.
qint32 GetCount(const QString& sql, const QVariantList& params = {}, const char* where = __builtin_FILE());
// First column of the first row; 0 for no row or NULL.
double GetSum(const QString& sql, const QVariantList& params = {}, const char* where = __builtin_FILE());
// A sum of whole kilograms as a 64-bit number (a stock or an account outgrows
// 32 bits long before any of its operations does); 0 for no row or NULL.
qint64 GetTotal(const QString& sql, const QVariantList& params = {}, const char* where = __builtin_FILE());
// First column of the first row as text; def for no row or NULL.
QString GetStringValue(const QString& sql, const QString& def, const QVariantList& params = {},
                       const char* where = __builtin_FILE());
// First column of every row; one empty text when there is no row.
QVariantList ListFromReq(const QString& sql, const QVariantList& params = {}, const char* where = __builtin_FILE());
// The non-NULL values of the first column joined by "," for an IN (...) list:
// numbers as they are, texts as quoted SQL literals; "NULL" when there is none.
QString GetInList(const QString& sql, const QVariantList& params = {}, const char* where = __builtin_FILE());
// The rows of a statement for many identifiers, a slice of them at a time:
// "%IDS%" in the text stands for the slice's list (whole numbers, written as
// numbers; duplicates read once), the params bind around it in every slice,
// and `row` sees each row of each slice in the slice's order. Nothing is run
// for no identifier.
inline constexpr int IdSliceSize = 500;
void ForEachIdSlice(const QList<qint32>& ids, const QString& sql, const QVariantList& params,
                    const std::function<void(const RecordSet&)>& row);

// The same, each row seen as the engine sends it (columns by position), none
// kept: ForEachRow's way, for slices of thousands of rows.
void ForEachIdSliceRow(const QList<qint32>& ids, const QString& sql, const QVariantList& params,
                       const std::function<void(const QSqlQuery&)>& row);

// The rows of a statement one at a time, as the engine sends them, none kept:
// a series of a hundred thousand operations goes to a file in bounded
// memory. `row` sees the query on each row (columns by position: see
// QSqlQuery::record() for their names). Runs on the shared connection; a
// failure raises as Execute's does.
void ForEachRow(const QString& sql, const QVariantList& params, const std::function<void(const QSqlQuery&)>& row);
// The same, until `row` answers false: the rest is never read.
void ForEachRowWhile(const QString& sql, const QVariantList& params, const std::function<bool(const QSqlQuery&)>& row);
// One row of ForEachRawRow: each value as the engine holds it, with no
// QVariant made of it. On SQLite the engine's own values (a text stays UTF-8,
// a number is not turned into one); on the other engines the driver's.
class RawRow {
public:
    enum Kind { Null, Whole, Real, Text, Other };
    virtual ~RawRow() = default;
    virtual Kind kind(int column) const = 0;
    // A Whole value.
    virtual qint64 whole(int column) const = 0;
    // A Text value in UTF-8, valid until the next row.
    virtual QByteArrayView utf8(int column) const = 0;
    // The value as ForEachRow's query gives it.
    virtual QVariant value(int column) const = 0;
    // The value as a double, the one KorvaneFunctions::DoubleOf makes of
    // value() (a decimal's text read exactly), without the QVariant where
    // the engine's own text allows.
    virtual double number(int column) const;
};
// ForEachRow's rows, each read as a RawRow: for a file written from a
// hundred thousand rows, whose values need no QVariant on their way.
// Streamed: PostgreSQL's rows come one by one, in bounded memory. Held: its
// whole result comes at once (a few columns of tens of thousands of rows),
// which spares the driver a copy of each row.
enum class RawRows { Streamed, Held };
void ForEachRawRow(const QString& sql, const QVariantList& params, const std::function<void(const RawRow&)>& row,
                   RawRows rows = RawRows::Streamed);
// The same, until `row` answers false.
void ForEachRawRowWhile(const QString& sql, const QVariantList& params, const std::function<bool(const RawRow&)>& row,
                        RawRows rows = RawRows::Streamed);
// ForEachIdSliceRow's slices, each row read as a RawRow, each slice's result
// held at once.
void ForEachIdSliceRawRow(const QList<qint32>& ids, const QString& sql, const QVariantList& params,
                          const std::function<void(const RawRow&)>& row);

// The statement as the box, the log and the trace show it: the text, then
// the bound values.
QString StatementText(const QString& sql, const QVariantList& params);

}  // namespace KorvaneData

namespace KorvaneData {

// Runs a statement on the given connection; raises a KvError with the
// driver's number and text on failure. The query is left on its result.
QSqlQuery ExecOn(const QSqlDatabase& db, const QString& sql, const QVariantList& params = {});

// Statements run by Execute since the process started (the trace does not
// show them).
inline qint64 ExecuteCount = 0;
// Runs once, right before the next statement Execute runs: where a test cuts a
// piece of work between two of its statements, as a crash there would.
void BeforeNextExecute(std::function<void()> hook);
// Statements sent to the engine since the process started, every way (benchmarks).
inline qint64 StatementCount = 0;
// Result rows the record sets read from the engine since the process started (benchmarks).
inline qint64 RowsRead = 0;

// Number of statements to re-run after a lost connection.
constexpr int MaxReconnects = 3;
// The status-bar text shown while reconnecting.
inline const QString ReconnectText = QStringLiteral("La connexion au serveur a été interrompue : reconnexion...");

// Before a statement that may not be run twice, outside a Transaction: the
// shared connection, when the server has already dropped it, is opened again
// (at most MaxReconnects times; Connect's own prompts when that fails). The
// loss found, for LogReconnection once the statement has run; nullopt when the
// connection was alive.
std::optional<DbFailure> ReconnectIfLost();
// The log lines of a statement that ran after a reconnection.
void LogReconnection(const QString& statement, const DbFailure& lost);

}  // namespace KorvaneData
