// The transaction guard on every engine.
#include "DbFixture.h"
#include "data/Connection.h"
#include "data/SqlRunner.h"
#include "data/Transaction.h"

#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

using namespace KorvaneData;

namespace {

class TransactionTest : public qvtest::DbTest {
protected:
    // These tests use mp as a scratch table: start it without its seed row.
    void SetUp() override {
        DbTest::SetUp();
        if (!IsSkipped()) Execute("DELETE FROM mp");
    }
    int rows() { return GetCount("SELECT COUNT(*) FROM mp"); }
};

// Leaving the scope without Commit undoes every row written in it.
TEST_P(TransactionTest, RollsBackUnlessCommitted) {
    {
        KorvaneData::Transaction t;
        EXPECT_TRUE(KorvaneData::InTransaction());
        insertRow("mp", {{"idmp", 1}, {"nommp", "a"}});
        insertRow("mp", {{"idmp", 2}, {"nommp", "b"}});
        EXPECT_EQ(rows(), 2);
    }
    EXPECT_FALSE(KorvaneData::InTransaction());
    EXPECT_EQ(rows(), 0);
    {
        KorvaneData::Transaction t;
        insertRow("mp", {{"idmp", 1}, {"nommp", "a"}});
        t.Commit();
    }
    EXPECT_EQ(rows(), 1);
}

// A failure part-way through a save leaves nothing of it.
TEST_P(TransactionTest, FailureLeavesNothing) {
    auto save = [&] {
        KorvaneData::Transaction t;
        insertRow("mp", {{"idmp", 1}, {"nommp", "a"}});
        insertRow("mp", {{"idmp", 1}, {"nommp", "same key"}});  // fails
        t.Commit();
    };
    EXPECT_THROW(save(), KorvaneFunctions::KvError);
    EXPECT_EQ(rows(), 0);
}

// Only the outermost guard commits; an inner one left without Commit dooms the whole.
TEST_P(TransactionTest, Nesting) {
    {
        KorvaneData::Transaction outer;
        {
            KorvaneData::Transaction inner;
            insertRow("mp", {{"idmp", 1}, {"nommp", "a"}});
            inner.Commit();
        }
        insertRow("mp", {{"idmp", 2}, {"nommp", "b"}});
        outer.Commit();
    }
    EXPECT_EQ(rows(), 2);

    KorvaneData::Transaction outer;
    {
        KorvaneData::Transaction inner;
        insertRow("mp", {{"idmp", 3}, {"nommp", "c"}});
    }
    EXPECT_THROW(outer.Commit(), KorvaneFunctions::KvError);
    EXPECT_FALSE(KorvaneData::InTransaction());
    EXPECT_EQ(rows(), 2);
}

// Another workstation commits between this save's read and its write: the
// write goes through (on SQLite, where a stale read can never become a write,
// the save holds the write lock from its start and the other waits).
TEST_P(TransactionTest, AWriteAfterAnotherWorkstationsCommitGoesThrough) {
    QSqlDatabase other = secondConnection();
    ASSERT_TRUE(other.isOpen());
    if (kind() == qvtest::DbKind::SQLite) QSqlQuery(other).exec("PRAGMA busy_timeout = 0");
    KorvaneData::Transaction t;
    EXPECT_EQ(rows(), 0);
    QSqlQuery q(other);
    const bool otherWrote = q.exec("INSERT INTO mp (idmp, nommp) VALUES (2, 'autre poste')");
    EXPECT_NO_THROW(insertRow("mp", {{"idmp", 1}, {"nommp", "ce poste"}}));
    EXPECT_NO_THROW(t.Commit());
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM mp WHERE idmp = 1"), 1);
    if (!otherWrote) {
        EXPECT_TRUE(q.exec("INSERT INTO mp (idmp, nommp) VALUES (2, 'autre poste')")) << q.lastError().text().toStdString();
    }
    EXPECT_EQ(rows(), 2);
}

// A lock another workstation still holds after the wait: the save is told so
// in the program's words, not the engine's, and nothing of it is written.
TEST_P(TransactionTest, ALockHeldPastTheWaitIsToldAsAnotherWorkstations) {
    insertRow("mp", {{"idmp", 1}, {"nommp", "a"}});
    QSqlDatabase other = secondConnection();
    ASSERT_TRUE(other.isOpen());
    QSqlQuery q(other);
    ASSERT_TRUE(q.exec(kind() == qvtest::DbKind::SQLite ? "BEGIN IMMEDIATE" : "BEGIN"));
    ASSERT_TRUE(q.exec("UPDATE mp SET nommp = 'autre poste' WHERE idmp = 1"));
    // The wait shortened for the test.
    switch (kind()) {
    case qvtest::DbKind::SQLite: Execute("PRAGMA busy_timeout = 200"); break;
    case qvtest::DbKind::MariaDB: Execute("SET SESSION innodb_lock_wait_timeout = 1"); break;
    case qvtest::DbKind::PostgreSQL: Execute("SET lock_timeout = '200ms'"); break;
    }
    const auto save = [&] {
        KorvaneData::Transaction t;
        Execute("INSERT INTO mp (idmp, nommp) VALUES (2, 'b')");
        Execute("UPDATE mp SET nommp = 'ce poste' WHERE idmp = 1");
        t.Commit();
    };
    try {
        save();
        ADD_FAILURE() << "the save went through under another workstation's lock";
    } catch (const KorvaneFunctions::Refusal& r) {
        EXPECT_EQ(r.description(), MessageVerrou);
    }
    EXPECT_FALSE(KorvaneData::InTransaction());
    EXPECT_TRUE(ui->boxes.isEmpty());
    ASSERT_TRUE(q.exec("ROLLBACK"));
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(GetStringValue("SELECT nommp FROM mp WHERE idmp = 1", QString()), "a");
}

QV_DB_TEST_SUITE(TransactionTest);

}  // namespace
