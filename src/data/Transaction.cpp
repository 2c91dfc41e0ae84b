#include "data/Transaction.h"

#include "data/Connection.h"
#include "data/DialectLocks.h"
#include "data/SqlRunner.h"
#include "base/KvError.h"

#include "base/Platform.h"

#include <QHash>
#include <QRandomGenerator>

#include <algorithm>
#include <utility>
#include <QSqlDriver>

namespace KorvaneData {

namespace {

struct State {
    int depth = 0;
    bool engine = false;  // the outermost guard opened an engine transaction
    bool doomed = false;  // an inner guard ended without Commit
};

std::function<void()>& beforeCommit() {
    static std::function<void()> hook;
    return hook;
}

QHash<QString, State>& states() {
    static QHash<QString, State> s;
    return s;
}

}  // namespace

Transaction::Transaction() {
    const std::optional<DbFailure> lost = ReconnectIfLost();
    begin(KorvaneData::DBConnection());
    if (lost) LogReconnection(QStringLiteral("START TRANSACTION"), *lost);
}

Transaction::Transaction(const QSqlDatabase& db) { begin(db); }

void Transaction::begin(const QSqlDatabase& db) {
    m_connection = db.connectionName();
    State& s = states()[m_connection];
    if (s.depth == 0) {
        s.doomed = false;
        s.engine = false;
        if (db.isOpen() && db.driver()->hasFeature(QSqlDriver::Transactions)) {
            QSqlDatabase conn = db;
            if (!conn.transaction()) {
                states().remove(m_connection);
                const DbFailure f = DbFailureOf(conn.lastError());
                throw KorvaneFunctions::KvError(f.number, f.description);
            }
            s.engine = true;
        }
    }
    ++s.depth;
}

Transaction::~Transaction() {
    if (m_done) return;
    m_done = true;
    State& s = states()[m_connection];
    if (--s.depth > 0) {
        s.doomed = true;
        return;
    }
    if (s.engine) {
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        if (db.isOpen()) db.rollback();  // failures ignored
    }
    states().remove(m_connection);
}

void Transaction::Commit() {
    if (m_done) return;
    m_done = true;
    State& s = states()[m_connection];
    if (--s.depth > 0) return;
    const State last = s;
    states().remove(m_connection);
    if (!last.engine) return;
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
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
        const DbFailure f = DbFailureOf(db.lastError());
        db.rollback();
        throw KorvaneFunctions::KvError(f.number, f.description);
    }
}

void BeforeNextCommit(std::function<void()> hook) { beforeCommit() = std::move(hook); }

bool InTransaction() {
    const auto it = states().constFind(KorvaneData::DBConnection().connectionName());
    return it != states().constEnd() && it->depth > 0;
}

namespace {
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

void RefusAutrePoste(const QString& message) { throw KorvaneFunctions::KvError(ErrAutrePoste, message); }

QString MessageLigneDisparue(const QString& suite) {
    return QStringLiteral("Ce produit vient d'être supprimé de sa commande par un autre poste") + suite;
}

namespace detail {

void AfterConflict(const KorvaneFunctions::Conflict& c, int attempt, OnDuplicate duplicates) {
    const bool duplicate = c.kind() == KorvaneFunctions::Conflict::Kind::DuplicateKey;
    if ((duplicate && duplicates == OnDuplicate::Report) || attempt + 1 >= (duplicate ? DuplicateAttempts : ConflictAttempts))
        throw KorvaneFunctions::KvError(c.number(), (duplicate ? MessageNumeroPris : MessageVerrou) + QStringLiteral("\n\n(") + c.description() +
                                      QLatin1Char(')'));
    // Two workstations that met once should not meet again at the same instant.
    KorvaneFunctions::SysClock().sleep(int(QRandomGenerator::global()->bounded(20, 100)) * std::min(attempt + 1, 3), false);
}

}  // namespace detail

}  // namespace KorvaneData
