// The cached totals kept from running sums: after any sequence of operations,
// rewrites, deletions, compactions and a moving clock they equal the totals
// walked over the whole ledger; one operation costs the same statements
// whatever the length of its series; the full recompute repairs them.
#include "FixedClock.h"
#include "LedgerBuilder.h"
#include "StockFixture.h"
#include "data/SqlRunner.h"
#include "stock/StockBalance.h"
#include "stock/StockLedger.h"

#include <random>

namespace {

using namespace Stock;
using KorvaneData::Execute;
using KorvaneData::GetCount;

class MovingClock : public KorvaneFunctions::Clock {
public:
    explicit MovingClock(QDateTime* t) : m_t(t) {}
    QDateTime now() const override { return *m_t; }

private:
    QDateTime* m_t;
};

class StockCumulTest : public qvtest::StockDbTest {
protected:
    void SetUp() override {
        StockDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        m_now = Now;
        m_clock.set(std::make_unique<MovingClock>(&m_now));
        Execute("DELETE FROM depot");
        const std::pair<int, const char*> depots[] = {{21, "1,2"}, {22, ""}, {23, "3,x"}};
        for (auto [id, cellules] : depots) {
            insertRow("depot", {{"iddepot", id}, {"nomdepot", "D" + QString::number(id)}, {"cellules", cellules}});
            insertRow("stock_depot", {{"idmp", 5}, {"iddepot", id}});
        }
    }

    // The caches against the totals walked over the whole ledger.
    void expectCachesRight(const std::string& where) {
        const LedgerTotals truth = ComputeLedgerTotals(5);
        ASSERT_EQ(GetCount("SELECT quantitemp FROM mp WHERE idmp = 5"), truth.total) << where;
        for (auto it = truth.depots.constBegin(); it != truth.depots.constEnd(); ++it)
            ASSERT_EQ(GetCount("SELECT quantitemp FROM stock_depot WHERE idmp = 5 AND iddepot = ?", {it.key()}), it.value())
                << where << " depot " << it.key();
    }
    // Every cell's stock read at once from the sums against the cell walked
    // alone in order of creation (cleanings out of date order included).
    void expectCellsRight(const std::string& where, const QStringList& cells) {
        const QHash<QString, qint64> read = StocksQuantiteCellules({5, 999}).value(5);
        for (const QString& cell : cells)
            ASSERT_EQ(read.value(cell), StocksQuantite(5, cell, NoStockDate())) << where << " cell '" << cell.toStdString() << "'";
        for (auto it = read.constBegin(); it != read.constEnd(); ++it)
            ASSERT_TRUE(cells.contains(it.key()) || it.value() == 0) << where << " cell '" << it.key().toStdString() << "'";
    }
    QStringList sums() {
        const qint32 serie = StocksSerieID(5);
        QStringList out{QString::number(GetCount("SELECT quantitecumul FROM stock_cumul WHERE idstockserie = ?", {serie}))};
        KorvaneData::RecordSet rs = KorvaneData::OpenReq(
            "SELECT nocellule, quantitecumul FROM stock_cumul_cellule WHERE idstockserie = ? AND quantitecumul <> 0", {serie});
        for (; !rs.Eof(); rs.MoveNext()) out << rs.Field(0).toString() + "=" + rs.Field(1).toString();
        KorvaneData::CloseRs(rs);
        std::sort(out.begin() + 1, out.end());
        return out;
    }

    QDateTime m_now;
    qvtest::ScopedClock m_clock;
};

// Random sequences: each step is checked against the whole-ledger walk, and at
// the end the running sums equal the ones the repair path rebuilds.
TEST_P(StockCumulTest, RunningSumsEqualTheFullRecompute) {
    const QString cells[] = {"1", "2", "3", "x", "X", "", "9", "3 "};
    const QString letters[] = {"E", "E", "S", "S", "A", "R", "M"};
    for (unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        Execute("UPDATE mp SET idstockserie = NULL WHERE idmp = 5");
        std::mt19937 rng(seed);
        auto pick = [&](int n) { return int(rng() % unsigned(n)); };
        QList<qint32> ops;
        for (int step = 0; step < 160; ++step) {
            const std::string where = "step " + std::to_string(step);
            const int what = pick(100);
            if (what < 55 || ops.isEmpty()) {
                // Mostly past dates, some in the next two hours.
                const QDateTime when = m_now.addSecs(60 * (pick(3200) - 3000));
                QString lettre = letters[pick(7)];
                qint32 kg = pick(1500) - 500;
                if (pick(12) == 0) {
                    lettre = QString::number(pick(10));
                    // Now and then a cleaning that carries a quantity.
                    kg = pick(8) == 0 ? 25 : 0;
                }
                ops << StocksChange(5, cells[pick(8)], pick(3), kg, lettre, when);
            } else if (what < 72) {
                const qint32 op = ops[pick(int(ops.size()))];
                const QString date = pick(2) ? QString() : KorvaneData::DateToStr(m_now.addSecs(60 * (pick(3200) - 3000)), 12);
                StocksModifierOp(op, pick(1500) - 700, date);
                StocksRecalcQuantite(5);
            } else if (what < 82) {
                const qsizetype i = pick(int(ops.size()));
                StocksSupprimerOp(ops.takeAt(i));
                StocksRecalcQuantite(5);
            } else if (what < 95) {
                m_now = m_now.addSecs(60 * pick(90));
                StocksRecalcQuantite(5);
            } else {
                StocksBilan(StocksSerieID(5), 5, m_now.addSecs(-60 * pick(2000)));
                StocksRecalcQuantite(5);
            }
            expectCachesRight(where);
            expectCellsRight(where, QStringList(std::begin(cells), std::end(cells)));
        }
        const QStringList incremental = sums();
        StocksRecalcComplet(5);
        EXPECT_EQ(sums(), incremental);
        expectCachesRight("repaired");
    }
}

// Statements for one operation, one recomputation and the reading of every
// cell's stock: the same at 20 and at 3,000 operations in the series.
TEST_P(StockCumulTest, FixedStatementsPerOperation) {
    auto bulk = [&](int n) {
        const qint32 serie = StocksSerieID(5);
        for (int done = 0; done < n;) {
            QStringList rows;
            QVariantList params;
            for (int i = 0; i < 500 && done < n; ++i, ++done) {
                rows << "(?, ?, ?, ?, ?)";
                params << serie << (done % 3 ? -40 : 100) << QString::number(1 + done % 4) << (done % 3 ? "S" : "E")
                       << KorvaneData::DateToStr(Now.addDays(-30).addSecs(60 * done), 12);
            }
            Execute("INSERT INTO stock_op (idstockserie, quantiteop, nocellule, lettrechangement, dateheureop) VALUES " + rows.join(", "),
                    params);
        }
        StocksRecalcComplet(5);
    };
    auto cost = [&] {
        const qint64 before = KorvaneData::StatementCount;
        StocksChange(5, "2", 0, -15, "S", Now.addSecs(-60));
        const qint64 change = KorvaneData::StatementCount - before;
        StocksRecalcQuantite(5);
        const qint64 recalc = KorvaneData::StatementCount - before - change;
        const qint64 beforeRead = KorvaneData::StatementCount;
        StocksQuantiteCellules({5});
        return std::tuple{change, recalc, KorvaneData::StatementCount - beforeRead};
    };
    StocksChange(5, "1", 0, 100, "E", Now.addDays(-40));
    bulk(20);
    const auto shortSeries = cost();
    bulk(3000);
    const auto longSeries = cost();
    EXPECT_EQ(longSeries, shortSeries);
    EXPECT_LE(std::get<0>(shortSeries), 16);
    expectCachesRight("long series");
}

// Sums damaged behind the ledger's back stay wrong for the running path; the
// repair path rebuilds them from the whole series.
TEST_P(StockCumulTest, RepairPath) {
    qvtest::LedgerBuilder(5).ops({{"1", 500, "E", qvtest::Day(1)}, {"x", 70, "E", qvtest::Day(2)}, {"1", -20, "S", qvtest::Day(3)}});
    Execute("UPDATE stock_cumul SET quantitecumul = 12345");
    Execute("UPDATE stock_cumul_cellule SET quantitecumul = 1");
    StocksRecalcQuantite(5);
    EXPECT_EQ(GetCount("SELECT quantitemp FROM mp WHERE idmp = 5"), 12345);
    StocksRecalcComplet(5);
    EXPECT_EQ(GetCount("SELECT quantitemp FROM mp WHERE idmp = 5"), 550);
    expectCachesRight("repaired");
    // A series without sums (made by a balance) gets them whole on first use.
    Execute("DELETE FROM stock_cumul");
    Execute("DELETE FROM stock_cumul_cellule");
    StocksChange(5, "2", 0, 5, "E", qvtest::Day(4));
    EXPECT_EQ(GetCount("SELECT quantitemp FROM mp WHERE idmp = 5"), 555);
    expectCachesRight("rebuilt");
}

// A database made before the running sums (or upgraded from the older
// schema) has no tables for them: every change then walks the whole series.
TEST_P(StockCumulTest, WithoutTheSumTables) {
    Execute("DROP TABLE stock_cumul");
    Execute("DROP TABLE stock_cumul_cellule");
    qvtest::LedgerBuilder ledger(5);
    ledger.ops({{"1", 500, "E", qvtest::Day(1)}, {"x", 70, "E", qvtest::Day(2)}, {"2", 0, "4", qvtest::Day(3)}, {"1", -20, "S", qvtest::Day(4)}});
    expectCachesRight("booked");
    StocksModifierOp(ledger.ids[3], -45, qvtest::DayText(5));
    StocksSupprimerOp(ledger.ids[1]);
    StocksRecalcQuantite(5);
    expectCachesRight("rewritten");
    EXPECT_EQ(GetCount("SELECT quantitemp FROM mp WHERE idmp = 5"), -45);
    expectCellsRight("without sums", {"1", "2", "x"});
}

QV_DB_TEST_SUITE(StockCumulTest);

}  // namespace
