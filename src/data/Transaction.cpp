/*
 * Keeps one record per connection of how deep its transaction guards are nested, and lets the
 * outermost guard alone begin, commit or roll back. A guard raises the depth when it is built and
 * lowers it once, in Commit or in the destructor, with m_done keeping the second from repeating
 * the first. Callbacks queued for after the commit wait in the same record. The rest serves saves
 * that meet other workstations: row locks taken through a SELECT, the table of lock ranks, and the
 * pause or refusal that follows a conflict.
 */
#include "data/Transaction.h"
#include "data/TransactionState.h"

#include "data/Connection.h"
#include "data/DialectLocks.h"
#include "data/LockCheck.h"
#include "data/SqlRunner.h"
#include "base/KvError.h"

#include "base/Platform.h"

#include <QHash>
#include <vector>
#include <QRandomGenerator>

#include <algorithm>
#include <utility>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

namespace KorvaneData {

namespace {

struct State {
    // Guards begun on this connection and not yet ended. A new entry starts at 0, which is how
    // begin knows that its guard is the outermost.
    int depth = 0;
    bool engine = false;  // the outermost guard opened an engine transaction
    bool doomed = false;  // an inner guard ended without Commit
    // Kept in the order queued. They disappear with the entry when the transaction rolls back, so
    // work queued in a lost transaction does not run.
    std::vector<std::function<void()>> afterCommit;
};

std::function<void()>& beforeCommit() {
    static std::function<void()> hook;
    return hook;
}

// Keyed by connection name, so a second connection to the same database nests on its own. Code
// that only asks uses find or constFind, since operator[] would add an entry.
QHash<QString, State>& states() {
    static QHash<QString, State> s;
    return s;
}

}  // namespace

bool TransactionDoomed() {
    const auto it = states().constFind(KorvaneData::DBConnection().connectionName());
    return it != states().constEnd() && it->doomed;
}

Transaction::Transaction() {
    // Reconnecting comes first, so that begin works on a live connection. The reconnection is
    // logged only once begin has succeeded.
    const std::optional<DbFailure> lost = ReconnectIfLost();
    begin(KorvaneData::DBConnection());
    if (lost) LogReconnection(QStringLiteral("START TRANSACTION"), *lost);
}

Transaction::Transaction(Reads reads) {
    const std::optional<DbFailure> lost = ReconnectIfLost();
    begin(KorvaneData::DBConnection(), reads);
    if (lost) LogReconnection(QStringLiteral("START TRANSACTION"), *lost);
}

// Takes the connection as given, without reconnecting. On a closed one the guard is only counted:
// engine stays false and nothing is begun.
Transaction::Transaction(const QSqlDatabase& db) { begin(db); }

void Transaction::begin(const QSqlDatabase& db, Reads reads) {
    m_connection = db.connectionName();
    State& s = states()[m_connection];
    // A nested guard skips all of this: it joins the transaction already open, its own `reads` has
    // no effect, and it only takes the depth from 1 to 2, or further.
    if (s.depth == 0) {
        s.doomed = false;
        s.engine = false;
        if (db.isOpen() && db.driver()->hasFeature(QSqlDriver::Transactions)) {
            QSqlDatabase conn = db;
            const Dialect& dialect = CurrentDialect();
            const bool snapshot = reads == Reads::Snapshot;
            // The entry is dropped here because a constructor that throws gets no destructor call,
            // so nothing else would remove it. `s` refers into that entry and must not be touched
            // after the removal.
            const auto fail = [&](const QSqlError& error) {
                states().remove(m_connection);
                const DbFailure f = DbFailureOf(error);
                // Another workstation holding the database past the wait: retried by
                // the save that handles it, else told as such, not in the engine's words.
                if (ConflictOf(dialect, error) == KorvaneFunctions::Conflict::Kind::Lock) {
                    // A count above 0 means a RetryOnConflict is running, which catches the
                    // Conflict and tries again. Elsewhere nothing would retry, so the user gets
                    // the refusal at once.
                    if (KorvaneFunctions::ConflictScopes > 0) throw KorvaneFunctions::Conflict(KorvaneFunctions::Conflict::Kind::Lock, f.number, f.description);
                    throw KorvaneFunctions::Refusal(f.number, MessageVerrou);
                }
                throw KorvaneFunctions::KvError(f.number, f.description);
            };
            // MariaDB's level is given for the next transaction, PostgreSQL's as the first statement of it.
            if (snapshot && !dialect.snapshotBeforeBeginSql().isEmpty()) {
                QSqlQuery q(conn);
                if (!q.exec(dialect.snapshotBeforeBeginSql())) fail(q.lastError());
            }
            // SQLite: a deferred transaction that read before another
            // workstation's commit can never write (its snapshot is stale,
            // waiting does not help), so the write lock is taken first,
            // waiting for it up to the busy timeout. A snapshot's reads take
            // none: they would keep every other workstation's saves waiting.
            if (!snapshot && conn.driverName() == QLatin1String("QSQLITE")) {
                // The statement goes out by hand because Qt's transaction() sends a plain BEGIN,
                // which SQLite defers. Qt's commit() and rollback() end this transaction all the
                // same.
                QSqlQuery q(conn);
                if (!q.exec(QStringLiteral("BEGIN IMMEDIATE"))) fail(q.lastError());
            } else if (!conn.transaction()) {
                fail(conn.lastError());
            }
            if (snapshot && !dialect.snapshotAfterBeginSql().isEmpty()) {
                QSqlQuery q(conn);
                if (!q.exec(dialect.snapshotAfterBeginSql())) {
                    // The transaction has already begun by now, so it must be rolled back here:
                    // engine is not set yet and no destructor will run.
                    const QSqlError error = q.lastError();
                    conn.rollback();
                    fail(error);
                }
            }
            // Set after the last opening statement has succeeded, since Commit and the destructor
            // take it as the sign that there is an engine transaction to end.
            s.engine = true;
            if (lockcheck::On) lockcheck::Begin(m_connection);
        }
    }
    ++s.depth;
}

Transaction::~Transaction() {
    // Commit sets m_done before anything else and does its own rollbacks, so after a Commit that
    // threw there is nothing left to do here.
    if (m_done) return;
    m_done = true;
    State& s = states()[m_connection];
    // With an outer and an inner guard open the depth is 2. The inner one leaving without Commit
    // makes it 1 and sets doomed; the outer Commit then reaches 0, rolls back and raises.
    if (--s.depth > 0) {
        s.doomed = true;
        return;
    }
    if (s.engine) {
        // The false keeps Qt from re-opening a closed connection, whose new session would have no
        // transaction to roll back.
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        if (db.isOpen()) db.rollback();  // failures ignored
        if (lockcheck::On) lockcheck::End(m_connection, false);
    }
    states().remove(m_connection);
}

void Transaction::Commit() {
    if (m_done) return;
    m_done = true;
    State& s = states()[m_connection];
    if (--s.depth > 0) return;
    // Copied, then removed before the engine is asked, so the connection counts as free whatever
    // happens next. A callback may open a new transaction, or call AfterCommit, which finds no
    // entry and runs its work at once.
    const State last = s;
    states().remove(m_connection);
    const auto committed = [&] {
        for (const std::function<void()>& f : last.afterCommit) f();
    };
    // No engine transaction means nothing to commit or roll back. A doomed guard drops its
    // callbacks and raises nothing.
    if (!last.engine) {
        if (!last.doomed) committed();
        return;
    }
    if (lockcheck::On) lockcheck::End(m_connection, !last.doomed);
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    // The exchange empties the slot before the call, so the hook runs once even if it commits a
    // transaction itself.
    if (std::function<void()> hook = std::exchange(beforeCommit(), {})) {
        // A hook that fails stands for a commit that never came: nothing is kept.
        try {
            hook();
        } catch (...) {
            db.rollback();
            throw;
        }
    }
    if (last.doomed) {
        db.rollback();
        KorvaneFunctions::Raise(KorvaneFunctions::Err::InvalidCall, QStringLiteral("La transaction a été annulée : une de ses étapes a échoué."));
    }
    if (!db.commit()) {
        // The error is read before the rollback, which could replace the connection's last error.
        const DbFailure f = DbFailureOf(db.lastError());
        db.rollback();
        throw KorvaneFunctions::KvError(f.number, f.description);
    }
    committed();
}

void AfterCommit(std::function<void()> work) {
    // Looks at the shared connection only. Work queued from inside CommitApart's second connection
    // therefore waits for the caller's commit, not for the separate one.
    const auto it = states().find(KorvaneData::DBConnection().connectionName());
    if (it == states().end() || it->depth == 0) work();
    else it->afterCommit.push_back(std::move(work));
}

void BeforeNextCommit(std::function<void()> hook) { beforeCommit() = std::move(hook); }

void CommitApart(const std::function<void(const QSqlDatabase&)>& work) {
    const Dialect& dialect = CurrentDialect();
    // On a local file inside a caller's transaction this guard is a nested one: its Commit only
    // lowers the depth, and the record lasts only if the outer guard commits.
    if (!InTransaction() || dialect.isLocalFile()) {
        Transaction t;
        work(DBConnection());
        t.Commit();
        return;
    }
    const QString name = DBConnection().connectionName() + QStringLiteral("#apart");
    {
        // The clone copies the settings but is a new session, to be opened and prepared before
        // use. The enclosing block ends the handle's life before removeDatabase, since Qt wants no
        // handle left on a connection it removes.
        QSqlDatabase apart = QSqlDatabase::cloneDatabase(DBConnection(), name);
        if (!apart.open()) {
            const DbFailure f = DbFailureOf(apart.lastError());
            apart = QSqlDatabase();
            QSqlDatabase::removeDatabase(name);
            throw KorvaneFunctions::KvError(f.number, f.description);
        }
        try {
            dialect.prepareConnection(apart);
            Transaction t(apart);
            work(apart);
            t.Commit();
        } catch (...) {
            // If `t` had been built, unwinding has already destroyed it and rolled back while the
            // connection was open. The handle is reset by hand because its scope has not ended
            // yet.
            apart.close();
            apart = QSqlDatabase();
            QSqlDatabase::removeDatabase(name);
            throw;
        }
        apart.close();
    }
    QSqlDatabase::removeDatabase(name);
}

bool InTransaction() {
    const auto it = states().constFind(KorvaneData::DBConnection().connectionName());
    return it != states().constEnd() && it->depth > 0;
}

namespace {

// The lock order, lower first; each owner with the tables that belong to it.
constexpr int ReferenceRank = 9;
struct RankedTable {
    const char* table;
    int rank;
    const char* owner;
};
// Names must be in lower case, as lookups lower theirs first, and listed once: a repeated name
// would replace the earlier entry in the hash.
constexpr RankedTable Ranks[] = {
    {"client", 0, "client"}, {"client_tel", 0, "client"}, {"client_fact", 0, "client"}, {"client_cdc", 0, "client"},
    {"client_coord", 0, "client"},
    {"planning", 1, "planning"}, {"commande_planning", 1, "planning"}, {"planning_sms", 1, "planning"},
    {"preplanning", 2, "preplanning"}, {"preplanning_produit", 2, "preplanning"},
    {"bl", 3, "bl"}, {"bl_sms", 3, "bl"},
    {"commande_produit", 4, "commande_produit"}, {"commande_formule", 4, "commande_produit"},
    {"commande_mp", 4, "commande_produit"}, {"commande_mp_produit", 4, "commande_produit"},
    {"commande_pesee", 4, "commande_produit"}, {"commande_fab", 4, "commande_produit"},
    {"commande", 5, "commande"},
    {"fab", 6, "fab"}, {"fab_formule", 6, "fab"}, {"fab_mp", 6, "fab"}, {"fab_mp_pesee", 6, "fab"},
    {"pesee_melangeuse", 6, "fab"},  // the terminal's journal, by its lot: what it records is analysed into that batch
    {"mp", 7, "mp"}, {"stock_serie", 7, "mp"}, {"stock_op", 7, "mp"}, {"stock_cumul", 7, "mp"},
    {"stock_cumul_cellule", 7, "mp"}, {"stock_entree", 7, "mp"}, {"stock_depot", 7, "mp"}, {"mp_compo", 7, "mp"},
    {"mp_compo_version", 7, "mp"}, {"mp_val", 7, "mp"}, {"mp_val_version", 7, "mp"},
    {"contrat_client", 8, "contrat_client"}, {"contrat_op", 8, "contrat_client"},
    {"echange_client", 8, "echange_client"}, {"echange_op", 8, "echange_client"},
    {"boni_client", 8, "boni_client"}, {"boni_op", 8, "boni_client"},
    // The reference rows saves use, all at one rank.
    {"liste", ReferenceRank, "liste"}, {"liste_element", ReferenceRank, "liste_element"},
    {"compo", ReferenceRank, "compo"}, {"val", ReferenceRank, "val"}, {"complement", ReferenceRank, "complement"},
    {"modeemploi", ReferenceRank, "modeemploi"}, {"fabricant", ReferenceRank, "fabricant"},
    {"camion", ReferenceRank, "camion"}, {"cdc", ReferenceRank, "cdc"}, {"depot", ReferenceRank, "depot"},
    {"tolerance", ReferenceRank, "tolerance"}, {"fab_famille", ReferenceRank, "fab_famille"},
    {"formule_code_quantite", ReferenceRank, "formule_code_quantite"}, {"formule", ReferenceRank, "formule"},
    {"formule_compo", ReferenceRank, "formule"}, {"formule_mp", ReferenceRank, "formule"},
    {"formule_cdc", ReferenceRank, "formule"}, {"formule_depot", ReferenceRank, "formule"},
    {"formule_compo_pourcent", ReferenceRank, "formule"}, {"commercial", ReferenceRank, "commercial"},
    {"echange_mp", ReferenceRank, "echange_mp"}, {"echange_compo", ReferenceRank, "echange_mp"},
    {"echange_ps", ReferenceRank, "echange_mp"}, {"echange_humidite", ReferenceRank, "echange_mp"},
    {"echange_impurete", ReferenceRank, "echange_mp"}, {"marchandise", ReferenceRank, "marchandise"},
    {"modele_eti", ReferenceRank, "modele_eti"}, {"changement", ReferenceRank, "changement"},
};

const RankedTable* rankedTable(const QString& table) {
    // Built on the first call. The pointers stay valid because Ranks lives as long as the program.
    static const QHash<QString, const RankedTable*> byName = [] {
        QHash<QString, const RankedTable*> h;
        for (const RankedTable& r : Ranks) h.insert(QString::fromLatin1(r.table), &r);
        return h;
    }();
    return byName.value(table.toLower(), nullptr);
}

}  // namespace

std::optional<int> LockRank(const QString& table) {
    if (const RankedTable* r = rankedTable(table)) return r->rank;
    return std::nullopt;
}

QString LockOwner(const QString& table) {
    // "STOCK_OP" gives "mp", whose rank is 7. A table not listed is its own owner, though LockRank
    // gives it no rank.
    const RankedTable* r = rankedTable(table);
    return r ? QString::fromLatin1(r->owner) : table;
}

namespace {
// Identifiers cannot be bound as parameters, so both are checked before they enter the text, while
// the key is bound. The lock belongs to the transaction, not to the record set, so closing the set
// keeps it; a caller needs a guard open for the lock to outlast the statement.
bool lockWith(const QString& table, const QString& keyField, const QVariant& key, const QString& mode) {
    const QString& field = CheckIdentifier(keyField);
    // SQLite reads the row all the same: whether it is still there is the answer.
    KorvaneData::RecordSet rs =
        KorvaneData::OpenReq(QStringLiteral("SELECT %1 FROM %2 WHERE %1 = ?").arg(field, CheckIdentifier(table)) + mode, {key});
    const bool there = !rs.Eof();
    KorvaneData::CloseRs(rs);
    return there;
}
}  // namespace

bool LockRow(const QString& table, const QString& keyField, const QVariant& key) { return lockWith(table, keyField, key, ForUpdate()); }

bool LockShared(const QString& table, const QString& keyField, const QVariant& key) { return lockWith(table, keyField, key, ForShare()); }

void RefusAutrePoste(const QString& message) { throw KorvaneFunctions::Refusal(ErrAutrePoste, message); }

QString MessageLigneDisparue(const QString& suite) {
    return QStringLiteral("Ce produit vient d'être supprimé de sa commande par un autre poste") + suite;
}

namespace detail {

void AfterConflict(const KorvaneFunctions::Conflict& c, int attempt, OnDuplicate duplicates) {
    ++ConflictsMet;
    const bool duplicate = c.kind() == KorvaneFunctions::Conflict::Kind::DuplicateKey;
    // A lock conflict is retried after attempts 0 and 1 and refused after attempt 2. A taken key
    // is refused at once with Report; with Retry it is refused after attempt 9.
    if ((duplicate && duplicates == OnDuplicate::Report) || attempt + 1 >= (duplicate ? DuplicateAttempts : ConflictAttempts))
        // Another workstation's work, not a fault: the user is told so, with no driver's text.
        throw KorvaneFunctions::Refusal(c.number(), duplicate ? MessageNumeroPris : MessageVerrou);
    // Two workstations that met once should not meet again at the same instant.
    KorvaneFunctions::SysClock().sleep(int(QRandomGenerator::global()->bounded(20, 100)) * std::min(attempt + 1, 3), false);
}

}  // namespace detail

}  // namespace KorvaneData
