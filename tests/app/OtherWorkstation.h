#pragma once
// A second workstation in a test: the soak's work run once in its own
// process and connection (QV_SOAK), either while this process holds a save
// open right before its commit, or from start to end between what a window
// read and its save.
#include "DbFixture.h"
#include "Invariants.h"
#include "WorkstationWork.h"

#include "data/SqlRunner.h"
#include "data/Transaction.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <functional>

namespace qvtest {

// The soak's shared rows, two rounds of each kind, are there for both.
class OtherWorkstationTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (IsSkipped()) return;
        qvws::Prepare(2, exports.path());
    }

    // Whatever the two workstations did, the shared rows keep every rule of the catalogue.
    void TearDown() override {
        if (!IsSkipped()) {
            const QMap<QString, int> broken = qvws::CheckCatalogue([](const QString& rule, const QString& error) {
                ADD_FAILURE() << "the check of \"" << rule.toStdString() << "\" could not run: " << error.toStdString();
            });
            for (auto it = broken.constBegin(); it != broken.constEnd(); ++it)
                EXPECT_EQ(it.value(), 0) << "rows breaking \"" << it.key().toStdString() << "\"";
        }
        DbTest::TearDown();
    }

    QTemporaryDir exports;  // the Ceres exports

    QString target() const {
        const ServerAddress srv = *TestServer(kind());
        return QStringLiteral("%1://%2:%3@%4:%5/%6")
            .arg(kind() == DbKind::MariaDB ? "mysql" : "psql", srv.user, srv.password, srv.host)
            .arg(srv.port)
            .arg(databaseName);
    }

    // This connection's session on the server, as its lock waits name it.
    qint32 session() const {
        return KorvaneData::GetCount(kind() == DbKind::PostgreSQL ? "SELECT pg_backend_pid()" : "SELECT CONNECTION_ID()");
    }

    // The other workstation has ended, or ends within a minute.
    static bool ended(QProcess& other) { return other.state() == QProcess::NotRunning || other.waitForFinished(60000); }

    QStringList otherArgs(const QString& work, int ws, int round) const {
        return {"--once", work, "--round", QString::number(round), "--ws", QString::number(ws), "--target", target()};
    }

    // Runs save; right before its commit the other workstation runs `work`
    // and the commit waits until the other has either ended or is waiting on
    // a lock this transaction holds (it then goes on after our commit).
    // Gives the other's outcome line.
    QString interleaved(const QString& work, const std::function<void()>& save, int ws = 1, int round = 0) {
        const qint32 self = session();
        QProcess other;
        KorvaneData::BeforeNextCommit([&] { startUntilEndedOrBlockedBy(other, work, ws, round, self); });
        save();
        KorvaneData::BeforeNextCommit({});
        EXPECT_TRUE(ended(other)) << "the other workstation never ended";
        return QString::fromUtf8(other.readAllStandardOutput()).trimmed();
    }

    // The other workstation runs `work` from start to end. Gives its outcome line.
    QString runOther(const QString& work, int ws = 1, int round = 0) {
        QProcess other;
        other.start(QStringLiteral(QV_SOAK), otherArgs(work, ws, round));
        EXPECT_TRUE(other.waitForFinished(60000)) << "the other workstation never ended";
        return QString::fromUtf8(other.readAllStandardOutput()).trimmed();
    }

    // Starts the other workstation on `work` and returns once it has ended or
    // waits on a lock held by session `self` (from inside our transaction).
    void startUntilEndedOrBlockedBy(QProcess& other, const QString& work, int ws, int round, qint32 self) {
        other.start(QStringLiteral(QV_SOAK), otherArgs(work, ws, round));
        other.waitForStarted();
        waitEndedOrBlockedBy(other, self);
    }

    // Polls the server (on a connection of its own: ours is inside the
    // transaction) until the other process has ended or one of its sessions
    // waits on a lock held by session `self`.
    void waitEndedOrBlockedBy(QProcess& other, qint32 self) {
        QSqlQuery q(secondConnection());
        const bool pg = kind() == DbKind::PostgreSQL;
        const QString blocked =
            pg ? QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE wait_event_type = 'Lock' AND ? = ANY(pg_blocking_pids(pid))")
               // InnoDB's lock tables are a copy made at most every 0.1 s: a wait
               // counts only while the session waiting still runs a statement
               // (the list of sessions is read live), or the copy of an earlier
               // wait, whose workstation has ended, let our commit go before the
               // other reached the lock under test.
               // Not every wait is listed there (a locking read that opens the
               // other's transaction is not): one of its statements that can wait
               // on a row, still running after a second, is one too. Any statement
               // merely slow on a loaded machine was not: taken for a wait, it let
               // our commit go first and the other read the state after it.
               : QStringLiteral("SELECT (SELECT COUNT(*) FROM information_schema.INNODB_LOCK_WAITS lw "
                                "JOIN information_schema.INNODB_TRX b ON b.trx_id = lw.blocking_trx_id "
                                "JOIN information_schema.INNODB_TRX r ON r.trx_requested_lock_id = lw.requested_lock_id "
                                "JOIN information_schema.PROCESSLIST p ON p.id = r.trx_mysql_thread_id "
                                "WHERE b.trx_mysql_thread_id = ? AND p.command IN ('Query', 'Execute')) "
                                "+ (SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE id <> ? AND db = DATABASE() "
                                "AND (state LIKE 'Waiting for%lock%' OR (command IN ('Query', 'Execute') AND time_ms > 1000 "
                                "AND (info LIKE '%FOR UPDATE%' OR info LIKE '%LOCK IN SHARE MODE%' OR info LIKE 'UPDATE %' "
                                "OR info LIKE 'DELETE %' OR info LIKE 'INSERT %'))))");
        QElapsedTimer waited;
        waited.start();
        while (!other.waitForFinished(50)) {
            if (other.state() == QProcess::NotRunning) return;
            // PostgreSQL's statistics views are read once per transaction, then kept.
            if (pg) {
                EXPECT_TRUE(q.exec(QStringLiteral("SELECT pg_stat_clear_snapshot()"))) << q.lastError().text().toStdString();
            }
            q.prepare(blocked);
            q.addBindValue(self);
            if (!pg) q.addBindValue(self);
            if (!q.exec() || !q.next()) {
                ADD_FAILURE() << "lock waits unreadable: " << q.lastError().text().toStdString();
                return;
            }
            if (q.value(0).toInt() > 0) return;
            if (waited.elapsed() > 60000) {
                ADD_FAILURE() << "the other workstation neither ended nor waited on our lock within 60 s";
                return;
            }
        }
    }
};

}  // namespace qvtest
