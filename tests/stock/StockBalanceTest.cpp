// A cell carried into a new series at a balance, and the compaction of a series.
#include "LedgerBuilder.h"
#include "StockFixture.h"
#include "data/SqlRunner.h"
#include "stock/StockBalance.h"
#include "stock/StockLedger.h"

namespace {

using namespace Stock;
using KorvaneData::Execute;
using KorvaneData::GetCount;
using qvtest::Day;
using qvtest::DayText;
using qvtest::LedgerBuilder;

class StockBalanceTest : public qvtest::StockDbTest {
protected:
    // Cell 3: receipts +1000 (day 1, receipt 11) and +500 (day 3, receipt 12),
    // consumptions -900 before the balance of day 5; a consumption on day 7.
    void receiptsAndConsumptions() {
        LedgerBuilder(5).ops({{"3", 1000, "E", Day(1), 11},
                              {"3", -400, "S", Day(2)},
                              {"3", 500, "E", Day(3), 12},
                              {"3", -500, "S", Day(4)},
                              {"4", 70, "E", Day(2), 13},
                              {"3", -30, "S", Day(7)}});
    }
    qint32 newSerie() { return LedgerBuilder::Serie(5, DayText(5), "", false); }
};

// The estimated quantity against receipts 1000 and 500: oldest used up first,
// a surplus to the newest, a negative estimate alone, zero carries nothing;
// the consumption after the balance follows in every case.
TEST_P(StockBalanceTest, CarriesTheReceiptsTheEstimateAccountsFor) {
    receiptsAndConsumptions();
    const qint32 old = StocksSerieID(5);
    const QString later = "S -30 3 " + DayText(7) + " NULL";
    struct Case {
        qint32 estime;
        const char* lettre;
        QStringList rows;
    };
    const QList<Case> cases = {
        {400, "N", {"R 400 3 " + DayText(3) + " 12", later}},
        {600, "N", {"R 100 3 " + DayText(1) + " 11", "R 500 3 " + DayText(3) + " 12", later}},
        {1800, "N", {"R 1000 3 " + DayText(1) + " 11", "R 800 3 " + DayText(3) + " 12", later}},
        {-50, "N", {"R -50 3 " + DayText(5) + " 0", later}},
        {0, "N", {later}},
        {0, "2", {"2 0 3 " + DayText(5) + " NULL", later}},
        // The carried entries follow the cleaning, dated at the balance.
        {600, "3", {"3 0 3 " + DayText(5) + " NULL", "R 100 3 " + DayText(5) + " 11", "R 500 3 " + DayText(5) + " 12", later}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.estime) + c.lettre);
        const qint32 serie = newSerie();
        EXPECT_EQ(StocksBilanCellule(old, serie, 5, "3", c.estime, c.lettre, Day(5)), c.estime);
        EXPECT_EQ(LedgerBuilder::Rows(serie), c.rows);
    }
    // The old series is only read.
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM stock_op WHERE idstockserie = ?", {old}), 6);
}

// A cell without operation up to the balance gets the estimate alone, without
// receipt; a cell fed only by adjustments gets it at the balance date with 0.
TEST_P(StockBalanceTest, CellsWithoutEntries) {
    LedgerBuilder(5).ops({{"8", 40, "A", Day(1)}, {"9'", 10, "E", Day(6), 3}});
    const qint32 old = StocksSerieID(5);
    qint32 serie = newSerie();
    StocksBilanCellule(old, serie, 5, "9'", 700, "N", Day(5));
    EXPECT_EQ(LedgerBuilder::Rows(serie), (QStringList{"R 700 9' " + DayText(5) + " NULL", "E 10 9' " + DayText(6) + " 3"}));
    serie = newSerie();
    StocksBilanCellule(old, serie, 5, "8", 90, "N", Day(5));
    EXPECT_EQ(LedgerBuilder::Rows(serie), QStringList{"R 90 8 " + DayText(5) + " 0"});
}

// Compaction nets negatives against the oldest entries of any cell and
// deletes what is used up, the deletions last.
TEST_P(StockBalanceTest, Compaction) {
    struct Case {
        const char* name;
        std::vector<qvtest::LedgerOp> ops;
        QStringList rows;
    };
    const QList<Case> cases = {
        {"+300 +200 -400",
         {{"1", 300, "E", Day(1), 4}, {"2", 200, "R", Day(2), 5}, {"1", -400, "R", Day(3)}},
         {"R 100 2 " + DayText(2) + " 5"}},
        {"negative alone", {{"1", -100, "R", Day(1)}}, {"R -100 1 " + DayText(1) + " 0"}},
        {"exact", {{"1", 300, "E", Day(1), 4}, {"1", -300, "R", Day(2)}, {"1", -20, "S", Day(2)}}, {"S -20 1 " + DayText(2) + " NULL"}},
        {"after the date stays",
         {{"1", 300, "E", Day(1), 4}, {"1", -500, "R", Day(2)}, {"1", 50, "E", Day(6), 6}},
         {"R -200 1 " + DayText(2) + " 0", "E 50 1 " + DayText(6) + " 6"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Execute("UPDATE mp SET idstockserie = NULL WHERE idmp = 5");
        LedgerBuilder ledger(5);
        for (const qvtest::LedgerOp& o : c.ops) ledger.op(o);
        StocksBilan(ledger.serie(), 5, Day(5));
        EXPECT_EQ(LedgerBuilder::Rows(ledger.serie()), c.rows);
        // The running sums followed the updates and deletions.
        StocksRecalcQuantite(5);
        EXPECT_EQ(GetCount("SELECT quantitemp FROM mp WHERE idmp = 5"), ComputeLedgerTotals(5).total);
    }
}

QV_DB_TEST_SUITE(StockBalanceTest);

}  // namespace
