// Text values on every engine: what goes in comes back, and names compare as
// MySQL compares them (case and accents ignored).
#include "DbFixture.h"
#include "data/Connection.h"
#include "data/SqlRunner.h"

#include <gtest/gtest.h>

using namespace KorvaneData;

namespace {

class TextCompareTest : public qvtest::DbTest {
protected:
    // These tests use mp as a scratch table: start it without its seed row.
    void SetUp() override {
        DbTest::SetUp();
        if (!IsSkipped()) Execute("DELETE FROM mp");
    }
};

// Apostrophes, backslashes, "%", "_", accents and the euro sign survive bound
// writes (Execute, InsertReq) and reads, unchanged.
TEST_P(TextCompareTest, AwkwardTextsRoundTrip) {
    const QStringList texts = {"l'orge", "C:\\data\\", "100 % bio", "a_b", "Maïs égrené", "'; DROP TABLE mp; --",
                               "\\'", "prix 12 €", "Œuf", ""};
    int id = 0;
    for (const QString& t : texts) {
        insertRow("mp", {{"idmp", ++id}, {"nommp", t}});
        EXPECT_EQ(GetStringValue("SELECT nommp FROM mp WHERE idmp = ?", "?", {id}), t);
        EXPECT_EQ(GetCount("SELECT COUNT(*) FROM mp WHERE nommp = ? AND idmp = ?", {t, id}), 1) << t.toStdString();
    }
    RecordSet rs = InsertReq("mp");
    rs.SetField("nommp", texts[0] + texts[1] + texts[2]);
    rs.Update();
    const qint32 last = rs.Field("idmp").toInt();
    CloseRs(rs);
    EXPECT_EQ(GetStringValue("SELECT nommp FROM mp WHERE idmp = ?", "", {last}), texts[0] + texts[1] + texts[2]);
    // The dialect's own quoting gives the same text back when the SQL text carries it.
    for (const QString& t : texts)
        EXPECT_EQ(GetStringValue("SELECT " + dialect().quoteText(t) + " AS v FROM parametre", "?"), t) << t.toStdString();
}

// "=" on a name column: "ble" finds "BLÉ", as MySQL's collation does.
TEST_P(TextCompareTest, EqualsIgnoresCaseAndAccents) {
    insertRow("mp", {{"idmp", 1}, {"nommp", "BLÉ"}});
    insertRow("mp", {{"idmp", 2}, {"nommp", "Maïs"}});
    insertRow("mp", {{"idmp", 3}, {"nommp", "Orge"}});
    const struct {
        const char* typed;
        int found;  // idmp, 0 for none
    } cases[] = {{"ble", 1}, {"Blé", 1}, {"BLE", 1}, {"MAIS", 2}, {"maïs", 2}, {"orge", 3}, {"orges", 0}, {"bl", 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(GetCount("SELECT idmp FROM mp WHERE nommp = ?", {QString::fromUtf8(c.typed)}), c.found) << c.typed;
        EXPECT_EQ(GetField("mp", "idmp", "nommp", QString::fromUtf8(c.typed), 0).toInt(), c.found) << c.typed;
    }
    // Ordering by name ignores case and accents too.
    insertRow("mp", {{"idmp", 4}, {"nommp", "avoine"}});
    const QVariantList names = ListFromReq("SELECT nommp FROM mp ORDER BY nommp");
    ASSERT_EQ(names.size(), 4);
    EXPECT_EQ(names[0].toString(), "avoine");
    EXPECT_EQ(names[1].toString(), "BLÉ");
}

// LIKE written through the dialect ignores case and accents on every engine;
// "\" escapes "%" and "_".
TEST_P(TextCompareTest, LikeThroughTheDialect) {
    insertRow("mp", {{"idmp", 1}, {"nommp", "BLÉ tendre"}});
    insertRow("mp", {{"idmp", 2}, {"nommp", "Blé dur"}});
    insertRow("mp", {{"idmp", 3}, {"nommp", "Orge 100%"}});
    insertRow("mp", {{"idmp", 4}, {"nommp", "Orge 1000"}});
    const QString like = "SELECT COUNT(*) FROM mp WHERE " + dialect().likeCi("nommp", "?");
    const struct {
        const char* pattern;
        int count;
    } cases[] = {{"ble%", 2}, {"%TENDRE", 1}, {"b_e%", 2}, {"orge 100\\%", 1}, {"orge 100%", 2}, {"%e d%", 1}, {"x%", 0}};
    for (const auto& c : cases) EXPECT_EQ(GetCount(like, {QString::fromUtf8(c.pattern)}), c.count) << c.pattern;
}

QV_DB_TEST_SUITE(TextCompareTest);

}  // namespace
