// Keys on every engine: the lowest free one, the next one, the engine's counter.
#include "DbFixture.h"
#include "data/Connection.h"
#include "data/Identifiers.h"
#include "data/SqlRunner.h"

#include <gtest/gtest.h>

using namespace KorvaneData;

namespace {

class IdentifiersTest : public qvtest::DbTest {
protected:
    void keys(const QList<int>& ids) {
        Execute("DELETE FROM mp");
        for (int id : ids) insertRow("mp", {{"idmp", id}, {"nommp", QString::number(id)}});
    }
    // A row added the way editors add one.
    qint32 addThroughInsertReq() {
        RecordSet rs = InsertReq("mp");
        rs.SetField("nommp", "nouvelle");
        rs.Update();
        CloseRs(rs);
        return GetLastInsertID();
    }
};

// The lowest key from 1 up that no row uses.
TEST_P(IdentifiersTest, FirstFreeID) {
    const struct {
        QList<int> keys;
        int expected;
    } cases[] = {{{1, 2, 4}, 3}, {{2, 3}, 1}, {{1, 2, 3}, 4}, {{}, 1}, {{1, 2, 3, 5}, 4}, {{0, 1, 3}, 2}};
    for (const auto& c : cases) {
        keys(c.keys);
        QStringList shown;
        for (int k : c.keys) shown << QString::number(k);
        EXPECT_EQ(GetFirstFreeID("mp", "idmp"), c.expected) << "keys " << shown.join(",").toStdString();
    }
}

TEST_P(IdentifiersTest, NextID) {
    keys({});
    EXPECT_EQ(GetNextID("mp", "idmp"), 1);
    keys({1, 2, 3, 4, 5, 6, 7, 8, 9});
    EXPECT_EQ(GetNextID("mp", "idmp"), 10);
}

// The forecast an editor shows is the key the row then gets, also after keys
// inserted explicitly and after the last row was deleted (not reused).
TEST_P(IdentifiersTest, AutoIncrementForecastsTheNextKey) {
    // The connection that made the database wrote its first rows: a new one has inserted nothing.
    Disconnect();
    Connect();
    EXPECT_EQ(GetLastInsertID(), 0);

    qint32 forecast = GetAutoIncrement("mp", "idmp");
    EXPECT_EQ(forecast, 2);  // after the seed row 1 "[autre]"
    EXPECT_EQ(addThroughInsertReq(), forecast);

    insertRow("mp", {{"idmp", 57}, {"nommp", "explicite"}});
    forecast = GetAutoIncrement("mp", "idmp");
    EXPECT_EQ(forecast, 58);
    EXPECT_EQ(addThroughInsertReq(), forecast);

    Execute("DELETE FROM mp WHERE idmp = 58");
    EXPECT_EQ(GetNextID("mp", "idmp"), 58);
    forecast = GetAutoIncrement("mp", "idmp");
    EXPECT_EQ(forecast, 59);
    EXPECT_EQ(addThroughInsertReq(), forecast);

    // A plain INSERT ... VALUES is counted the same way.
    forecast = GetAutoIncrement("mp", "idmp");
    Execute("INSERT INTO mp (nommp) VALUES (?)", {"par Execute"});
    EXPECT_EQ(GetLastInsertID(), forecast);
}

// The repair sets the counter back to the largest key plus one.
TEST_P(IdentifiersTest, CorrectAutoIncrement) {
    keys({1, 2, 120});
    insertRow("mp", {{"idmp", 199}, {"nommp", "x"}});
    Execute("DELETE FROM mp WHERE idmp = 199");
    EXPECT_EQ(GetAutoIncrement("mp", "idmp"), 200);
    CorrectAutoIncrement("mp", "idmp");
    EXPECT_EQ(GetAutoIncrement("mp", "idmp"), 121);
    EXPECT_EQ(addThroughInsertReq(), 121);

    Execute("DELETE FROM mp");
    CorrectAutoIncrement("mp", "idmp");
    EXPECT_EQ(GetAutoIncrement("mp", "idmp"), 1);
    EXPECT_EQ(addThroughInsertReq(), 1);

    ReOrderTable("mp", "nommp");  // MySQL only; a no-op elsewhere
    EXPECT_TRUE(ui->boxes.isEmpty());
}

// Names are checked before they reach SQL.
TEST_P(IdentifiersTest, RefusesOddNames) {
    EXPECT_THROW(GetNextID("mp", "idmp) FROM mp; DELETE FROM mp; --"), KorvaneFunctions::KvError);
    EXPECT_THROW(GetFirstFreeID("mp m", "idmp"), KorvaneFunctions::KvError);
    EXPECT_THROW(CorrectAutoIncrement("mp`", "idmp"), KorvaneFunctions::KvError);
}

QV_DB_TEST_SUITE(IdentifiersTest);

}  // namespace
