#include "data/Transaction.h"

#include "data/Connection.h"
#include "data/Dialect.h"
#include "data/SqlRunner.h"
#include "base/KvError.h"

#include <QHash>
#include <QSqlDriver>

namespace qv {

namespace {

struct State {
    int depth = 0;
    bool engine = false;  // the outermost guard opened an engine transaction
    bool doomed = false;  // an inner guard ended without Commit
};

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
                throw KvError(f.number, f.description);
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
    if (last.doomed) {
        db.rollback();
        Raise(Err::InvalidCall, QStringLiteral("La transaction a été annulée : une de ses étapes a échoué."));
    }
    if (!db.commit()) {
        const DbFailure f = DbFailureOf(db.lastError());
        db.rollback();
        throw KvError(f.number, f.description);
    }
}

bool InTransaction() {
    const auto it = states().constFind(KorvaneData::DBConnection().connectionName());
    return it != states().constEnd() && it->depth > 0;
}

}  // namespace qv
