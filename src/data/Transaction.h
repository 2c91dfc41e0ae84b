#pragma once
// A save that writes several rows runs in one transaction:
//
//   KorvaneData::Transaction t;          // on the shared connection
//   Execute("UPDATE ...", {...});
//   Execute("INSERT ...", {...});
//   t.Commit();                 // without it, the destructor rolls back
//
// Guards nest: only the outermost one talks to the engine. An inner guard left
// without Commit dooms the whole transaction (the outer Commit then rolls back
// and raises). On an engine or table type without transactions the guard
// changes nothing. The outermost guard on the shared connection first re-opens
// a connection the server has already dropped; nothing inside a transaction
// is ever run again. On SQLite the outermost guard takes the write lock as
// it opens (a snapshot guard, which reads, does not): a transaction that read
// before another workstation's commit could never write. A lock still held by
// another workstation after the engine's wait is a KorvaneFunctions::Refusal
// with MessageVerrou (a Conflict inside RetryOnConflict).
#include "base/Conflict.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>
#include <type_traits>

namespace KorvaneData {

// How the reads of a transaction see other workstations' commits.
//   Committed: each statement reads what is committed when it runs.
//   Snapshot: every read sees the database as it stood at the transaction's
//     first read (REPEATABLE READ on MariaDB and PostgreSQL; an SQLite
//     transaction already reads one state), so that what is read of one thing
//     from several tables, at several moments (everything an export writes
//     about one note), never mixes two states of a row. A locking read still
//     reads the last commit: on PostgreSQL one that finds the row changed
//     since the snapshot is a conflict, retried by RetryOnConflict.
// Only the outermost guard chooses: an inner snapshot guard reads as the
// transaction it joins, which its caller opens as a snapshot too.
enum class Reads { Committed, Snapshot };

class Transaction {
public:
    Transaction();
    explicit Transaction(Reads reads);
    explicit Transaction(const QSqlDatabase& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // Raises a KvError when the engine refuses, or when an inner guard failed.
    void Commit();

private:
    void begin(const QSqlDatabase& db, Reads reads = Reads::Committed);

    QString m_connection;
    bool m_done = false;
};

// Runs `work` in a transaction of its own, committed when it returns whatever
// transaction the shared connection is in: a record that must outlive a cut
// of its caller's save (the send of a note, made before its file is written).
// On a server, inside a caller's transaction, on a second connection to the
// same database (work must not touch rows the caller's transaction has
// locked); otherwise, and on SQLite, whose one writer is the caller's
// connection, on the shared connection, in the caller's transaction if there
// is one. `work` runs its statements on the connection it is given (ExecOn).
void CommitApart(const std::function<void(const QSqlDatabase&)>& work);

// Runs `work` once the shared connection's transaction has committed (now
// when none is open); never when it rolls back.
void AfterCommit(std::function<void()> work);

// Runs once, right before the next outermost commit on any connection: where a
// test lets another workstation in while this one still holds its locks.
void BeforeNextCommit(std::function<void()> hook);

// True while a guard is open on the shared connection (the SQL runner does
// not reconnect then: the work done so far would be lost silently).
bool InTransaction();

// Several workstations share the database. A save that reads and then writes
// what another may write at the same time locks what it depends on first:
//
//   return KorvaneData::RetryOnConflict([&](int) {
//       KorvaneData::Transaction t;
//       KorvaneData::LockRow("planning", "idplanning", idplanning);   // waits for the other workstation
//       ... reads, now as the other left them, then writes ...
//       t.Commit();
//   });
//
// The rows of table whose keyField equals key stay locked until the
// transaction ends (nothing on SQLite, whose one writer keeps the others out).
// No when there is no such row (any longer): another workstation deleted it,
// and whatever was read of it before is stale.
//
// The order of locks. Every save takes the rows it locks in this order, each
// kind in key order, so that two workstations never wait on each other:
//
//   client -> trip (planning) -> pre-planning -> delivery note (bl) -> order line
//   (commande_produit) -> order (commande) -> batch (fab) -> raw material (mp,
//   which stands for its series and cells) -> account (contrat_client,
//   echange_client, boni_client)
//
// A parent row is locked before its children are checked or written, and a
// save that rests on what a window read when it opened checks it again once
// its rows are locked: a deleted parent, or a child added meanwhile, is
// refused with a message that says what the other workstation did. A new
// order is the one exception to "line before order": it locks its order, then
// inserts its line (no other line of it is locked).
//
// The reference rows a save uses (depots, cells' depots, components, trucks,
// value lists, cereals, formulas and their versions, ...) come last, after the
// accounts, all at one rank: a save that adds a use locks them shared, and
// only their own deletion locks them exclusively.
bool LockRow(const QString& table, const QString& keyField, const QVariant& key);
// A save that adds a use of a row the program guards (a depot, a component, a
// truck: the `guarded` lines of schema.def) holds it shared, so that its
// deletion, which takes it with LockRow and counts the uses again, waits for
// the save. No when the row is gone. Reference rows come last in the order.
bool LockShared(const QString& table, const QString& keyField, const QVariant& key);

// The lock order above as data: a table's rank (the rank of its owner: a
// raw material's series, operations and running sums rank with `mp`, a trip's
// loads with `planning`), lower first; the reference tables share the last
// rank. Tables that are no one's (settings, logs, journals) have none. The
// row-lock checker of the tests holds every save to it (data/LockCheck.h).
std::optional<int> LockRank(const QString& table);
// The owner a rank stands for ("mp" for stock_op), for messages.
QString LockOwner(const QString& table);

// The error number of a save refused because another workstation deleted,
// merged or changed meanwhile a row it rests on.
constexpr qint32 ErrAutrePoste = 3197;
// Raises that refusal (a KorvaneFunctions::Refusal: an information box, no
// error), its text saying what the other workstation did;
// nothing of the save is written (its transaction rolls back).
[[noreturn]] void RefusAutrePoste(const QString& message);
// What a save on an order line another workstation deleted meanwhile is
// told; `suite` says what was not done (" : il n'a pas été chargé.").
QString MessageLigneDisparue(const QString& suite);

// What a save does when another workstation took first the key it inserts.
enum class OnDuplicate { Report, Retry };
// Tries in all: after a lock, and after a key taken (as many workstations may
// have wanted the same number as there are).
constexpr int ConflictAttempts = 3;
constexpr int DuplicateAttempts = 10;

// Runs a save that opens its own transaction. When another workstation's lock
// stopped it (a deadlock, a lock waited for too long), or, with
// OnDuplicate::Retry, took first a key it inserted, the save has been rolled
// back whole and runs again from the start (`attempt` 1, 2, ...), after a
// short pause; after ConflictAttempts (DuplicateAttempts) tries the conflict is
// raised as a refusal that says so (KorvaneFunctions::Refusal). Inside an open transaction the save just runs: the conflict goes up
// to the save that opened it. Nothing is run again once committed.
template <typename F>
auto RetryOnConflict(F&& save, OnDuplicate duplicates = OnDuplicate::Report) -> std::invoke_result_t<F, int>;

// The conflicts this process's saves have met, each retried or, after the
// last try, reported: a deadlock means two saves took their locks against the
// one order.
inline int ConflictsMet = 0;

namespace detail {
struct ConflictScope {
    ConflictScope() { ++KorvaneFunctions::ConflictScopes; }
    ~ConflictScope() { --KorvaneFunctions::ConflictScopes; }
    ConflictScope(const ConflictScope&) = delete;
    ConflictScope& operator=(const ConflictScope&) = delete;
};
// Pauses before the next try; raises the conflict as a failure after the last.
void AfterConflict(const KorvaneFunctions::Conflict& c, int attempt, OnDuplicate duplicates);
}  // namespace detail

template <typename F>
auto RetryOnConflict(F&& save, OnDuplicate duplicates) -> std::invoke_result_t<F, int> {
    if (InTransaction()) return save(0);
    for (int attempt = 0;; ++attempt) {
        try {
            detail::ConflictScope scope;
            return save(attempt);
        } catch (const KorvaneFunctions::Conflict& c) {
            detail::AfterConflict(c, attempt, duplicates);
        }
    }
}

// The refusals a save raises after its last try.
inline const QString MessageVerrou = QStringLiteral(
    "Un autre poste modifie les mêmes données en ce moment : l'opération n'a pas été faite. Veuillez réessayer.");
inline const QString MessageNumeroPris = QStringLiteral("Ce numéro vient d'être pris par un autre poste.");

}  // namespace KorvaneData
