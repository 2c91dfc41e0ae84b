// The transaction guard on every engine.
#include "DbFixture.h"
#include "data/Connection.h"
#include "data/SqlRunner.h"
#include "data/Transaction.h"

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

QV_DB_TEST_SUITE(TransactionTest);

}  // namespace
