// Batch lines and raw-material order lines debited from the ledger: the first
// run books, later runs follow re-weighings while the series is current.
#include "LedgerBuilder.h"
#include "StockFixture.h"
#include "data/SqlRunner.h"
#include "stock/StockConsumption.h"
#include "stock/StockLedger.h"

namespace {

using namespace Stock;
using KorvaneData::Execute;
using KorvaneData::GetCount;
using KorvaneData::GetStringValue;
using qvtest::DayText;

class StockConsumptionTest : public qvtest::StockDbTest {
protected:
    // A batch line of raw material 5 in cell 3; pesee null = not weighed.
    qint32 line(qint32 idfab, qint32 cible, const QVariant& pesee, const QString& quand) {
        insertRow("fab_mp", {{"idfab", idfab}, {"idmp", 5}, {"nocellule", "3"}, {"quantitefabmp", cible},
                             {"quantitepesee", pesee}, {"dateheure", quand}, {"idstockop", QVariant()}});
        return GetCount("SELECT MAX(idfabmp) FROM fab_mp");
    }
    QVariant link(qint32 idfabmp) {
        return KorvaneData::ListFromReq("SELECT idstockop FROM fab_mp WHERE idfabmp = ?", {idfabmp}).value(0);
    }
    qint32 quantiteOp(const QVariant& idstockop) {
        return GetCount("SELECT quantiteop FROM stock_op WHERE idstockop = ?", {idstockop});
    }
    qint32 ops() { return GetCount("SELECT COUNT(*) FROM stock_op"); }
    qint32 quantiteMP() { return GetCount("SELECT quantitemp FROM mp WHERE idmp = 5"); }
    void weigh(qint32 idfabmp, qint32 kg, const QString& quand) {
        Execute("UPDATE fab_mp SET quantitepesee = ?, dateheure = ? WHERE idfabmp = ?", {kg, quand, idfabmp});
    }
    // Closes the current series as a cell balance does and opens a new one.
    void closeSeries() {
        const qint32 old = StocksSerieID(5);
        Execute("UPDATE stock_serie SET dateheurefin = ? WHERE idstockserie = ?", {DayText(10), old});
        qvtest::LedgerBuilder::Serie(5, DayText(10), "", true);
    }
};

// Never weighed: the target is debited; re-weighed 480 for 500: the same
// operation becomes -480 at the weighing's date; a second run changes nothing.
TEST_P(StockConsumptionTest, ReweighingRewritesTheOperation) {
    qvtest::LedgerBuilder(5).op({"3", 2000, "E", qvtest::Day(1)});
    const qint32 l = line(40, 500, QVariant(), DayText(2));
    EXPECT_EQ(StocksFabrication(40), "");
    const QVariant op = link(l);
    ASSERT_FALSE(op.isNull());
    EXPECT_EQ(quantiteOp(op), -500);
    EXPECT_EQ(GetStringValue("SELECT lettrechangement FROM stock_op WHERE idstockop = ?", "", {op}), "S");
    EXPECT_EQ(quantiteMP(), 1500);

    weigh(l, 480, DayText(3, 9, 30));
    StocksFabrication(40);
    EXPECT_EQ(link(l), op);
    EXPECT_EQ(quantiteOp(op), -480);
    EXPECT_EQ(GetStringValue("SELECT dateheureop FROM stock_op WHERE idstockop = ?", "", {op}), DayText(3, 9, 30));
    EXPECT_EQ(quantiteMP(), 1520);

    const qint32 before = ops();
    StocksFabrication(40);
    EXPECT_EQ(ops(), before);
    EXPECT_EQ(quantiteOp(op), -480);
    EXPECT_EQ(ComputeLedgerTotals(5).total, quantiteMP());
}

// Weighed 0: link 0 and no operation, and a later weighing books nothing.
TEST_P(StockConsumptionTest, LineWeighedZeroGetsLinkZero) {
    const qint32 l = line(41, 500, 0, DayText(2));
    StocksFabrication(41);
    EXPECT_EQ(link(l).toInt(), 0);
    EXPECT_FALSE(link(l).isNull());
    EXPECT_EQ(ops(), 0);
    weigh(l, 300, DayText(3));
    StocksFabrication(41);
    EXPECT_EQ(link(l).toInt(), 0);
    EXPECT_EQ(ops(), 0);
}

// Once a cell balance has closed its series, a debited line keeps its operation.
TEST_P(StockConsumptionTest, ClosedSeriesStaysFrozen) {
    const qint32 l = line(42, 500, 500, DayText(2));
    StocksFabrication(42);
    const QVariant op = link(l);
    EXPECT_TRUE(StocksModifiable(op.toInt()));
    closeSeries();
    EXPECT_FALSE(StocksModifiable(op.toInt()));
    weigh(l, 450, DayText(3));
    StocksFabrication(42);
    EXPECT_EQ(quantiteOp(op), -500);
    EXPECT_EQ(link(l), op);
}

// A batch without lines only beeps.
TEST_P(StockConsumptionTest, BatchWithoutLinesBeeps) {
    EXPECT_EQ(StocksFabrication(99), "");
    EXPECT_EQ(ui->beeps, 1);
    EXPECT_EQ(ops(), 0);
}

// An order line made of two batches (one listed twice) debits each batch once.
TEST_P(StockConsumptionTest, OrderLineFromTwoBatches) {
    const qint32 a = line(50, 300, 310, DayText(2));
    const qint32 b = line(51, 200, QVariant(), DayText(2, 10));
    for (qint32 fab : {50, 51, 50}) insertRow("commande_fab", {{"idproduit", 7}, {"idfab", fab}});
    StocksProduit(7);
    EXPECT_EQ(ops(), 2);
    EXPECT_EQ(quantiteOp(link(a)), -310);
    EXPECT_EQ(quantiteOp(link(b)), -200);
    EXPECT_EQ(quantiteMP(), -510);
    StocksProduit(7);
    EXPECT_EQ(ops(), 2);
}

// Raw material sold as such: nothing while weighed 0; then "M" -1200 at the
// row's date (now when empty); a new weighing rewrites the quantity only.
TEST_P(StockConsumptionTest, RawMaterialOrderLine) {
    struct Case {
        const char* dateheure;
        QString expected;
    };
    const Case cases[] = {{"202612050730", "202612050730"}, {"", KorvaneData::DateToStr(Now, 12)}};
    qint32 idproduit = 60;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dateheure);
        ++idproduit;
        insertRow("commande_produit", {{"idproduit", idproduit}, {"quantitepesee", 0}});
        insertRow("commande_mp", {{"idproduit", idproduit}, {"idmp", 5}});
        insertRow("commande_mp_produit", {{"idproduit", idproduit}, {"nocellule", "B'2"}, {"dateheure", c.dateheure}});
        auto opOfLine = [&] {
            return KorvaneData::ListFromReq("SELECT idstockop FROM commande_mp_produit WHERE idproduit = ?", {idproduit}).value(0);
        };
        StocksProduit(idproduit);
        EXPECT_TRUE(opOfLine().isNull());

        Execute("UPDATE commande_produit SET quantitepesee = 1200 WHERE idproduit = ?", {idproduit});
        StocksProduit(idproduit);
        const QVariant op = opOfLine();
        ASSERT_FALSE(op.isNull());
        EXPECT_EQ(GetStringValue("SELECT lettrechangement FROM stock_op WHERE idstockop = ?", "", {op}), "M");
        EXPECT_EQ(quantiteOp(op), -1200);
        EXPECT_EQ(GetStringValue("SELECT nocellule FROM stock_op WHERE idstockop = ?", "", {op}), "B'2");
        EXPECT_EQ(GetStringValue("SELECT dateheureop FROM stock_op WHERE idstockop = ?", "", {op}), c.expected);

        Execute("UPDATE commande_produit SET quantitepesee = 1150 WHERE idproduit = ?", {idproduit});
        StocksProduit(idproduit);
        EXPECT_EQ(opOfLine(), op);
        EXPECT_EQ(quantiteOp(op), -1150);
        EXPECT_EQ(GetStringValue("SELECT dateheureop FROM stock_op WHERE idstockop = ?", "", {op}), c.expected);
    }
    EXPECT_EQ(quantiteMP(), -2300);
    EXPECT_EQ(ComputeLedgerTotals(5).total, -2300);
}

QV_DB_TEST_SUITE(StockConsumptionTest);

}  // namespace
