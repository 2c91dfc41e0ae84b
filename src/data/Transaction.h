#pragma once
// A save that writes several rows runs in one transaction:
//
//   qv::Transaction t;          // on the shared connection
//   Execute("UPDATE ...", {...});
//   Execute("INSERT ...", {...});
//   t.Commit();                 // without it, the destructor rolls back
//
// Guards nest: only the outermost one talks to the engine. An inner guard left
// without Commit dooms the whole transaction (the outer Commit then rolls back
// and raises). On an engine or table type without transactions the guard
// changes nothing. The outermost guard on the shared connection first re-opens
// a connection the server has already dropped; nothing inside a transaction
// is ever run again.
#include <QSqlDatabase>
#include <QString>

namespace qv {

class Transaction {
public:
    Transaction();
    explicit Transaction(const QSqlDatabase& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // Raises a KvError when the engine refuses, or when an inner guard failed.
    void Commit();

private:
    void begin(const QSqlDatabase& db);

    QString m_connection;
    bool m_done = false;
};

// True while a guard is open on the shared connection (the SQL runner does
// not reconnect then: the work done so far would be lost silently).
bool InTransaction();

}  // namespace qv
