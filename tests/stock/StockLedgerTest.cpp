// The stock ledger: series creation, the receipt-number rule and the cached
// totals (all cells in creation order, each depot cell by cell in date order).
#include "LedgerBuilder.h"
#include "StockFixture.h"
#include "data/SqlRunner.h"
#include "base/Platform.h"
#include "stock/StockLedger.h"
#include "base/KvError.h"

namespace {

using namespace Stock;
using KorvaneData::Execute;
using KorvaneData::GetCount;
using KorvaneData::GetStringValue;

class StockLedgerTest : public qvtest::StockDbTest {
protected:
    void SetUp() override {
        StockDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        Execute("DELETE FROM depot");
    }
    qint32 quantiteMP(qint32 idmp = 5) { return GetCount("SELECT quantitemp FROM mp WHERE idmp = ?", {idmp}); }
    qint32 quantiteDepot(qint32 iddepot) {
        return GetCount("SELECT quantitemp FROM stock_depot WHERE idmp = 5 AND iddepot = ?", {iddepot});
    }
    void depot(qint32 iddepot, const QString& cellules) {
        insertRow("depot", {{"iddepot", iddepot}, {"nomdepot", "D" + QString::number(iddepot)}, {"cellules", cellules}});
        insertRow("stock_depot", {{"idmp", 5}, {"iddepot", iddepot}, {"quantitemp", 77}});
    }
    // An operation, minutes after a fixed past moment (creation order = call order).
    void op(const char* cell, qint32 kg, const char* lettre, int minutes = 0) {
        StocksChange(5, QString::fromUtf8(cell), 0, kg, QString::fromUtf8(lettre), Now.addDays(-1).addSecs(60 * minutes));
    }
};

// The first operation creates the series, dated at the operation even when
// that is in the past, and points the raw material at it; later ones reuse it.
TEST_P(StockLedgerTest, FirstOperationCreatesTheSeries) {
    EXPECT_EQ(StocksSerieID(5), 0);
    EXPECT_EQ(StocksQuantite(5, "%", NoStockDate()), 0);
    const QDateTime past(QDate(2025, 3, 1), QTime(8, 15));
    const qint32 first = StocksChange(5, "3", 0, 1000, "E", past);
    const qint32 serie = StocksSerieID(5);
    ASSERT_NE(serie, 0);
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM stock_serie"), 1);
    EXPECT_EQ(GetCount("SELECT idmp FROM stock_serie WHERE idstockserie = ?", {serie}), 5);
    EXPECT_EQ(GetStringValue("SELECT dateheuredebut FROM stock_serie", "?"), "202503010815");
    EXPECT_EQ(GetStringValue("SELECT dateheurefin FROM stock_serie", "?"), "");
    EXPECT_EQ(GetCount("SELECT idstockserie FROM stock_op WHERE idstockop = ?", {first}), serie);
    EXPECT_EQ(GetStringValue("SELECT dateheureop FROM stock_op WHERE idstockop = ?", "?", {first}), "202503010815");

    const qint32 second = StocksChange(5, "3", 0, -150, "S", Now);
    EXPECT_GT(second, first);
    EXPECT_EQ(StocksSerieID(5), serie);
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM stock_serie"), 1);
    EXPECT_EQ(quantiteMP(), 850);
}

// A stock movement on a raw material another workstation deleted meanwhile:
// a series and an operation were written for a number that no longer
// existed (and would be given to the next raw material). Now it is refused.
TEST_P(StockLedgerTest, MovementOnADeletedRawMaterialIsRefused) {
    Execute("DELETE FROM mp WHERE idmp = 5");
    EXPECT_THROW(StocksChange(5, "3", 0, 1000, "E", Now), KorvaneFunctions::KvError);
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_TRUE(ui->boxes.first().text.contains("Cette matière première vient d'être supprimée par un autre poste"))
        << ui->boxes.first().text.toStdString();
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM stock_serie"), 0);
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM stock_op"), 0);
}

// Sums of operations outgrow 32 bits: each receipt fits its column, the stock
// does not (it wrapped to -2147482649), in the running sums as in the cached
// totals and the full recompute.
TEST_P(StockLedgerTest, TotalsPast32Bits) {
    depot(11, "");
    op("3", 2147483647, "E");
    op("3", 1000, "E", 1);
    op("4", 2147483647, "E", 2);
    const qint64 big = 2147484647LL, all = big + 2147483647LL;
    auto total = [](const char* sql) { return KorvaneData::GetTotal(QString::fromLatin1(sql)); };
    EXPECT_EQ(total("SELECT quantitemp FROM mp WHERE idmp = 5"), all);
    EXPECT_EQ(total("SELECT quantitemp FROM stock_depot WHERE idmp = 5 AND iddepot = 11"), all);
    EXPECT_EQ(total("SELECT quantitecumul FROM stock_cumul"), all);
    EXPECT_EQ(total("SELECT quantitecumul FROM stock_cumul_cellule WHERE nocellule = '3'"), big);
    EXPECT_EQ(StocksQuantite(5, "3", NoStockDate()), big);
    EXPECT_EQ(StocksQuantite(5, "%", NoStockDate()), all);
    const LedgerTotals truth = ComputeLedgerTotals(5);
    EXPECT_EQ(truth.total, all);
    EXPECT_EQ(truth.depots.value(11), all);
    op("4", -2147483647, "S", 3);
    StocksRecalcComplet(5);
    EXPECT_EQ(total("SELECT quantitemp FROM mp WHERE idmp = 5"), big);
    EXPECT_EQ(total("SELECT quantitemp FROM stock_depot WHERE idmp = 5 AND iddepot = 11"), big);
}

// idstockentree: written for 'E' and 'R' or a receipt number; NULL otherwise.
// Only the first character of the letter is kept.
TEST_P(StockLedgerTest, ReceiptNumberRule) {
    struct Case {
        const char* lettre;
        qint32 entree;
        const char* stored;   // lettrechangement
        const char* expected; // idstockentree, "NULL" for none
    };
    const Case cases[] = {
        {"Sortie", 0, "S", "NULL"}, {"E", 0, "E", "0"},  {"S", 0, "S", "NULL"}, {"M", 12, "M", "12"},
        {"R", 0, "R", "0"},         {"R", 7, "R", "7"},  {"A", 0, "A", "NULL"}, {"3", 0, "3", "NULL"},
    };
    for (const Case& c : cases) {
        const qint32 id = StocksChange(5, "1", c.entree, 0, QString::fromUtf8(c.lettre), Now);
        SCOPED_TRACE(c.lettre);
        EXPECT_EQ(GetStringValue("SELECT lettrechangement FROM stock_op WHERE idstockop = ?", "?", {id}), c.stored);
        const QVariantList entree = KorvaneData::ListFromReq("SELECT idstockentree FROM stock_op WHERE idstockop = ?", {id});
        ASSERT_EQ(entree.size(), 1);
        EXPECT_EQ(entree[0].isNull() ? QString("NULL") : entree[0].toString(), c.expected);
    }
}

// The cached totals after each change, on the cases that tell the two walks apart.
TEST_P(StockLedgerTest, RecomputedTotals) {
    struct Op {
        const char* cell;
        qint32 kg;
        const char* lettre;
    };
    struct Depot {
        qint32 id;
        const char* cellules;
        qint32 expected;
    };
    struct Case {
        const char* name;
        std::vector<Op> ops;
        std::vector<Depot> depots;
        qint32 total;  // mp.quantitemp
    };
    const std::vector<Case> cases = {
        {"cleaning resets its cell", {{"3", 1000, "E"}, {"3", -200, "S"}, {"3", 0, "5"}, {"3", 300, "E"}}, {{21, "3", 300}}, 300},
        // All cells walked together: the cleaning of cell 2 resets the whole total;
        // the depot walks each cell apart.
        {"cleaning in creation order", {{"1", 500, "E"}, {"2", 400, "E"}, {"2", 0, "0"}}, {{21, "1,2", 500}}, 0},
        // A depot without list holds the cells of no depot's list, the empty cell included.
        {"listed and unlisted cells",
         {{"2", 100, "E"}, {"7", 20, "A"}, {"", 3, "A"}},
         {{21, "1,2,3", 100}, {22, "", 23}},
         123},
        {"no depot has a list", {{"2", 100, "E"}, {"7", 20, "A"}, {"", 3, "A"}}, {{21, "", 123}, {22, "", 123}}, 123},
        {"adjustments below zero", {{"4", 250, "E"}, {"4", -250, "A"}, {"4", -250, "A"}}, {{21, "4,5", -250}}, -250},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Execute("DELETE FROM stock_op");
        Execute("DELETE FROM stock_depot");
        Execute("DELETE FROM depot");
        Execute("UPDATE mp SET idstockserie = NULL, quantitemp = 0 WHERE idmp = 5");
        for (const Depot& d : c.depots) depot(d.id, QString::fromUtf8(d.cellules));
        int minute = 0;
        for (const Op& o : c.ops) op(o.cell, o.kg, o.lettre, minute++);
        EXPECT_EQ(quantiteMP(), c.total);
        EXPECT_EQ(StocksQuantite(5, "%", NoStockDate()), c.total);
        for (const Depot& d : c.depots) EXPECT_EQ(quantiteDepot(d.id), d.expected) << "depot " << d.id;
    }
}

// An operation dated after now counts in neither total until its minute comes;
// an explicit later date counts it, and 01/01/2000 00:01 is taken literally.
TEST_P(StockLedgerTest, DatesOfTheTotals) {
    depot(21, "");
    StocksChange(5, "1", 0, 400, "E", Now.addSecs(-3600));
    StocksChange(5, "1", 0, 50, "A", Now.addSecs(60));
    EXPECT_EQ(quantiteMP(), 400);
    EXPECT_EQ(quantiteDepot(21), 400);
    EXPECT_EQ(StocksQuantite(5, "1", Now.addSecs(60)), 450);
    EXPECT_EQ(StocksQuantite(5, "1", Now), 400);
    EXPECT_EQ(StocksQuantite(5, "%", QDateTime(QDate(2000, 1, 1), QTime(0, 1))), 0);
}

// A cell holding a quote is read as a value, not as SQL.
TEST_P(StockLedgerTest, CellWithAQuote) {
    StocksChange(5, "A'1", 0, 60, "E", Now);
    StocksChange(5, "A1", 0, 5, "E", Now);
    EXPECT_EQ(StocksQuantite(5, "A'1", NoStockDate()), 60);
}

// The quantity of a cell at a moment, by the walk in creation order: a
// cleaning (a digit letter) restarts it, later-dated and other cells' rows,
// spellings of the cell that differ only in case included, stay out. The
// server sums: a series of any length costs the same few statements, where
// every operation of it used to be sent (a hundred thousand for a busy one).
TEST_P(StockLedgerTest, CellQuantityIsSummedByTheServer) {
    struct Op {
        const char* cell;
        qint32 kg;
        const char* lettre;
        int minute;
    };
    const Op ops[] = {{"C1", 1000, "E", 0}, {"c1", 70, "E", 1}, {"C1", -200, "S", 2}, {"C2", 0, "3", 3},
                      {"C1", 0, "5", 4},    {"C1", 300, "E", 5}, {"c1", 0, "1", 6},  {"C1", -20, "S", 7}, {"C1", 9, "A", 600}};
    // Forty rows of a cell emptied before the others start.
    op("C3", 10, "E", -2);
    QStringList rows;
    for (int i = 0; i < 39; ++i) rows << QString("(%1, 'C3', 'E', 10, '202001011200')").arg(StocksSerieID(5));
    Execute("INSERT INTO stock_op (idstockserie, nocellule, lettrechangement, quantiteop, dateheureop) VALUES " + rows.join(", "));
    op("C3", 0, "0", -1);
    for (const Op& o : ops) op(o.cell, o.kg, o.lettre, o.minute);
    struct Case {
        const char* cell;
        int minute;  // the moment asked, after the series' start
        qint64 expected;
    };
    const Case cases[] = {
        {"C1", 2, 800},   // before any cleaning
        {"C1", 3, 800},   // another cell's cleaning is not this cell's
        {"C1", 4, 0},     // the cleaning itself
        {"C1", 7, 280},   // "c1" cleaned is another cell
        {"c1", 7, 0},
        {"c1", 2, 70},
        {"C1", 599, 280}, // a row dated later is not counted yet
        {"C1", 600, 289},
        {"%", 2, 870},    // every cell: the last cleaning anywhere restarts
        {"%", 5, 300},
        {"%", 7, -20},
        {"C9", 7, 0},
    };
    for (const Case& c : cases) {
        const qint64 before = KorvaneData::StatementCount, read = KorvaneData::RowsRead;
        EXPECT_EQ(StocksQuantite(5, c.cell, Now.addDays(-1).addSecs(60 * c.minute)), c.expected) << c.cell << " " << c.minute;
        // The running sums' row first, set aside here: every cell is cleaned.
        EXPECT_LE(KorvaneData::StatementCount - before, 4) << c.cell << " " << c.minute;
        EXPECT_LE(KorvaneData::RowsRead - read, 6) << c.cell << " " << c.minute;
    }
}

// A cell without cleaning is read from its running sum and the operations
// between the date asked and the sum's horizon: the figure is the walk's (the
// sums set aside give the walk), in one statement that reads those days only,
// however many operations come before.
TEST_P(StockLedgerTest, CellQuantityFromTheRunningSums) {
    const qint32 first = StocksChange(5, "1", 0, 10, "E", Now.addDays(-30));
    const qint32 serie = StocksSerieID(5);
    // Years of history the sums hold, written as the ledger keeps them.
    QStringList rows;
    for (int i = 0; i < 400; ++i) rows << QString("(%1, '1', 'E', 10, '2020%2%3')").arg(serie).arg(1 + i % 12, 2, 10, QChar('0')).arg("011200");
    Execute("INSERT INTO stock_op (idstockserie, nocellule, lettrechangement, quantiteop, dateheureop) VALUES " + rows.join(", "));
    Execute("DELETE FROM stock_op WHERE idstockop = ?", {first});
    StocksRecalcComplet(5);
    op("1", 500, "E", 0);
    op("c1", 70, "E", 1);   // another spelling, another cell
    op("1 ", 11, "E", 1);   // MariaDB pads spaces when it compares: another cell too
    op("1", -200, "S", 2);
    op("2", 40, "E", 3);
    op("2", 0, "4", 4);     // a cleaning of another cell
    op("1", -30, "S", 5);
    StocksChange(5, "1", 0, 9, "A", Now.addSecs(120));  // after the horizon
    struct Case {
        const char* cell;
        QDateTime at;
        qint64 expected;
        bool kept;  // read from the sums
    };
    const QDateTime day = Now.addDays(-1);
    const Case cases[] = {
        {"1", day.addSecs(-60), 4000, true},        // before the whole day: the range is subtracted
        {"1", day.addSecs(60 * 2), 4300, true},
        {"1", Now, 4270, true},                     // at the horizon
        {"1", Now.addSecs(120), 4279, true},        // past it: the later row added
        {"c1", Now, 70, true},
        {"1 ", day.addSecs(60 * 2), 11, true},
        {"%", day.addSecs(60 * 3), 4421, false},    // a cleaning anywhere: every cell walked
        {"2", Now, 0, false},
        {"9", Now, 0, false},                       // a cell never used
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.cell) + " " + c.at.toString("yyyyMMddHHmm").toStdString());
        const qint64 before = KorvaneData::StatementCount, read = KorvaneData::RowsRead;
        EXPECT_EQ(StocksQuantite(5, c.cell, c.at), c.expected);
        if (c.kept) {
            EXPECT_EQ(KorvaneData::StatementCount - before, 2);
            EXPECT_LE(KorvaneData::RowsRead - read, 12);
        }
    }
    // On MariaDB the server's own count of rows read: the days asked, not the years.
    if (GetParam() == qvtest::DbKind::MariaDB) {
        const auto handlerReads = [] {
            qint64 n = 0;
            KorvaneData::RecordSet rs = KorvaneData::OpenReq("SHOW SESSION STATUS LIKE 'Handler_read%'");
            for (; !rs.Eof(); rs.MoveNext()) n += rs.Field(1).toLongLong();
            KorvaneData::CloseRs(rs);
            return n;
        };
        const qint64 before = handlerReads();
        EXPECT_EQ(StocksQuantite(5, "1", Now), 4270);
        EXPECT_LT(handlerReads() - before, 40);
    }
    // A cleaning after the horizon (created after the later row), then the
    // sums set aside: the walk agrees.
    StocksChange(5, "1", 0, 0, "7", Now.addSecs(60));
    EXPECT_EQ(StocksQuantite(5, "1", Now.addSecs(120)), 0);
    EXPECT_EQ(StocksQuantite(5, "1", Now), 4270);
    Execute("UPDATE stock_cumul SET irregulier = '1'");
    for (const Case& c : cases) EXPECT_EQ(StocksQuantite(5, c.cell, c.at), c.cell == std::string("1") && c.at > Now ? 0 : c.expected) << c.cell;
}

// Without series the total is 0 and the depot rows are left as they are.
TEST_P(StockLedgerTest, RecalcWithoutSeries) {
    depot(21, "");
    Execute("UPDATE mp SET quantitemp = 999 WHERE idmp = 5");
    StocksRecalcQuantite(5);
    EXPECT_EQ(quantiteMP(), 0);
    EXPECT_EQ(quantiteDepot(21), 77);
}

// A failure inside the change leaves nothing half-written: no orphan series.
TEST_P(StockLedgerTest, FailedChangeWritesNothing) {
    Execute("DROP TABLE stock_op");
    EXPECT_THROW(StocksChange(5, "1", 0, 10, "A", Now), std::exception);
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM stock_serie"), 0);
    EXPECT_EQ(StocksSerieID(5), 0);
}

QV_DB_TEST_SUITE(StockLedgerTest);

}  // namespace

namespace {

using namespace Stock;
using KorvaneData::Execute;

class StockLedgerLookupTest : public qvtest::StockDbTest {};

// The cell proposed for a raw material: the depot's first cell, else the
// series' oldest incoming cell, else its oldest other one, else none.
TEST_P(StockLedgerLookupTest, GetCellule) {
    insertRow("depot", {{"iddepot", 31}, {"nomdepot", "A"}, {"cellules", "4,5"}});
    insertRow("depot", {{"iddepot", 32}, {"nomdepot", "B"}, {"cellules", ""}});
    EXPECT_EQ(GetCellule(5, 31), "4");
    EXPECT_EQ(GetCellule(5, 32), "");
    qvtest::LedgerBuilder(5).ops({{"9", -10, "S", qvtest::Day(1)}, {"8", -5, "A", qvtest::Day(2)}});
    EXPECT_EQ(GetCellule(5, 0), "9");
    qvtest::LedgerBuilder(5).ops({{"7", 10, "E", qvtest::Day(4)}, {"6", 10, "E", qvtest::Day(3)}});
    EXPECT_EQ(GetCellule(5, 32), "6");
    EXPECT_EQ(GetCellule(5, 31), "4");
}

// Rewritable while the series is someone's current series; a missing
// operation counts as series 0.
TEST_P(StockLedgerLookupTest, StocksModifiable) {
    const qint32 op = StocksChange(5, "1", 0, 10, "E", Now);
    EXPECT_TRUE(StocksModifiable(op));
    EXPECT_FALSE(StocksModifiable(op + 100));
    qvtest::LedgerBuilder::Serie(5, "202612140000", "", true);
    EXPECT_FALSE(StocksModifiable(op));
    Execute("UPDATE mp SET idstockserie = 0 WHERE idmp = 1");
    EXPECT_TRUE(StocksModifiable(op + 100));
}

// Cells are compared exactly: "a" and "A", "3" and "3 " are four cells for
// the cell query and for the depot totals.
TEST_P(StockLedgerLookupTest, CellsComparedExactly) {
    insertRow("depot", {{"iddepot", 31}, {"nomdepot", "A"}, {"cellules", "a,3"}});
    insertRow("stock_depot", {{"idmp", 5}, {"iddepot", 31}});
    qvtest::LedgerBuilder(5).ops({{"a", 1, "E", qvtest::Day(1)},
                                  {"A", 10, "E", qvtest::Day(1)},
                                  {"3", 100, "E", qvtest::Day(1)},
                                  {"3 ", 1000, "E", qvtest::Day(1)}});
    EXPECT_EQ(StocksQuantite(5, "a", NoStockDate()), 1);
    EXPECT_EQ(StocksQuantite(5, "3", NoStockDate()), 100);
    EXPECT_EQ(KorvaneData::GetCount("SELECT quantitemp FROM stock_depot WHERE iddepot = 31"), 101);
    EXPECT_EQ(ComputeLedgerTotals(5).depots.value(31), 101);
}

QV_DB_TEST_SUITE(StockLedgerLookupTest);

}  // namespace
