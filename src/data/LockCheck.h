#pragma once
// The row-lock checker: the rules every save follows when several
// workstations share the database, checked on every statement the program
// runs. Off (and free) in the program; the tests' main and the soak turn it on.
//
// Per transaction (per action outside one) it keeps each table locked
// (LockRow, SELECT ... FOR UPDATE / FOR SHARE / LOCK IN SHARE MODE), written
// (INSERT, UPDATE, DELETE) and read, and reports:
//   1. a table locked or written after one that comes later in the lock order
//      (KorvaneData::LockRank, data/Transaction.h);
//   2. a row inserted, or its reference changed, that names a parent by a
//      `guarded` reference of schema.def, without that parent table locked or
//      written earlier in the same transaction (a `foreign` reference is the
//      engine's to keep);
//   3. a derived value (an account's remaining quantity, a raw material's
//      stock and running sums, a status computed from other rows) written
//      without its owner locked before what it is computed from was read;
//   4. an action (one outermost trapping procedure, a handler that reports its
//      own failures, a step declared an OwnAction: base/ErrorHandler.h, or,
//      outside any, the piece of work NewAction started) that
//      writes more than one statement outside a transaction, or (unless
//      QV_LOCKCHECK=basic) that commits more than once what it writes (a
//      transaction that wrote, or a statement outside one, each a commit);
//   5. (unless QV_LOCKCHECK=basic) in a transaction, an owner's rows changed
//      or deleted after the owner's own row (what an account has left, a trip
//      archived) was read without its lock and not read again under it;
//   6. (unless QV_LOCKCHECK=basic) an UPDATE that sets a `state` column of
//      schema.def (a note invoiced, a trip archived) without the row read,
//      that column included, under its lock earlier in the transaction, and
//      without the state it expects named in its own WHERE.
// A finding that is right as it is goes in the one list of exceptions
// (LockCheck.cpp), with its reason, and in HACKING.md.
//
// Only the program's statements count, and only those the engine ran: a
// statement that Execute, RecordSet::Update, OpenReq or a value procedure
// (GetCount...) runs for code under the checkout's tests/ or bench/ (a
// fixture's rows, a test's checks) is not looked at, and it ends the action
// before it.
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>

namespace KorvaneData::lockcheck {

struct Violation {
    int rule = 0;
    QString what;            // the rule broken, with its tables
    QStringList statements;  // the transaction's (or the action's), in order
};
// The rule, what broke it and the statements, as a test failure shows them.
QString Describe(const Violation& v);
// A finding of `rule` on these tables or columns is declared right (the exceptions' list).
bool Excepted(int rule, const QString& first, const QString& second);

using Reporter = std::function<void(const Violation&)>;

// True while the checker is on: the SQL runner asks nothing more when it is off.
inline bool On = false;
// Violations found since the process started.
inline qint64 Found = 0;
// Turns the checker on, every violation going to report (without one, to the
// standard error); gives the reporter it replaces.
Reporter Enable(Reporter report = {});
void Disable();
// Forgets every open transaction and action (a new test starts).
void Reset();
// What the next statement belongs to is a new action (the soak: each piece of
// work). Once called, until Reset, what runs outside any trap up to the next
// call (or the next statement of a test) is one action for rule 4 as well.
void NewAction();

// Statements run meanwhile are not looked at: a database made or upgraded by
// one workstation before any other uses it, statements a user types.
class Pause {
public:
    Pause();
    ~Pause();
    Pause(const Pause&) = delete;
    Pause& operator=(const Pause&) = delete;

private:
    bool m_was;
};

// Who called Execute or RecordSet::Update, for the statements run meanwhile.
class Caller {
public:
    explicit Caller(const char* where);
    ~Caller();
    Caller(const Caller&) = delete;
    Caller& operator=(const Caller&) = delete;

private:
    const char* m_was;
};

// The data layer's calls.
void Statement(const QString& connection, const QString& sql, const QVariantList& params);
void Begin(const QString& connection);
void End(const QString& connection, bool committed);

}  // namespace KorvaneData::lockcheck
