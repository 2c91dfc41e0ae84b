// The benchmarks' generated mill, at a small scale: the counts it promises,
// batch lines linked to their ledger operations, cached totals that agree
// with the ledger, and the same mill again for the same seed.
#include "MakeMill.h"
#include "DbFixture.h"
#include "base/Platform.h"
#include "data/SqlRunner.h"
#include "stock/StockLedger.h"

namespace {

using KorvaneData::GetCount;
using KorvaneData::GetStringValue;

class MakeMillTest : public qvtest::DbTest {
protected:
    QStringList digest() {
        QStringList d;
        for (const char* sql : {"SELECT COUNT(*) FROM stock_op", "SELECT SUM(quantiteop) FROM stock_op", "SELECT SUM(idmp * quantiteop) FROM stock_op o "
                                                                                                          "JOIN stock_serie s ON s.idstockserie = o.idstockserie",
                                "SELECT MAX(dateheureop) FROM stock_op", "SELECT SUM(quantitepesee) FROM fab_mp", "SELECT COUNT(*) FROM stock_serie",
                                "SELECT SUM(idclient) FROM bl", "SELECT SUM(idmp) FROM formule_mp", "SELECT MAX(nolot) FROM stock_entree"})
            d << GetStringValue(sql, "");
        return d;
    }
};

TEST_P(MakeMillTest, SmallMill) {
    const qvbench::MillReport r = qvbench::MakeMill(0.01, 7);
    const QString first = digest().join(" | ");
    EXPECT_EQ(r.rowsOf("fab"), 1200);
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM fab"), 1200);
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM bl"), 600);
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM mp"), 16);  // with "[autre]"
    const qint32 lignes = GetCount("SELECT COUNT(*) FROM fab_mp");
    EXPECT_GE(lignes, 1200 * 9);
    EXPECT_LE(lignes, 1200 * 21);
    EXPECT_GT(GetCount("SELECT COUNT(*) FROM stock_op WHERE lettrechangement = 'E'"), 15);
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM stock_entree WHERE nolot = ''"), 0);
    // Skewed: the busiest raw material is in most batches.
    EXPECT_GT(GetCount("SELECT MAX(n) FROM (SELECT COUNT(*) AS n FROM fab_mp GROUP BY idmp) t"), 1200 / 2);
    // Each batch line is debited by its own "S" operation.
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM fab_mp f JOIN stock_op o ON o.idstockop = f.idstockop "
                       "WHERE o.lettrechangement = 'S' AND o.quantiteop = -f.quantitepesee"),
              lignes);
    // Closed series are closed, each raw material points to an open one.
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM mp m JOIN stock_serie s ON s.idstockserie = m.idstockserie WHERE s.dateheurefin <> ''"), 0);
    EXPECT_GT(GetCount("SELECT COUNT(*) FROM stock_serie WHERE dateheurefin <> ''"), 0);

    // The cached totals are those of the ledger, and stay so through the ledger.
    for (const QVariant& idmp : KorvaneData::ListFromReq("SELECT idmp FROM mp WHERE idmp > 1")) {
        const KorvaneAppData::LedgerTotals truth = KorvaneAppData::ComputeLedgerTotals(idmp.toInt());
        EXPECT_EQ(GetCount("SELECT quantitemp FROM mp WHERE idmp = ?", {idmp}), truth.total) << idmp.toInt();
        for (auto it = truth.depots.constBegin(); it != truth.depots.constEnd(); ++it)
            EXPECT_EQ(GetCount("SELECT quantitemp FROM stock_depot WHERE idmp = ? AND iddepot = ?", {idmp, it.key()}), it.value());
    }
    KorvaneAppData::StocksChange(2, "1", 0, -100, "S", qv::SysClock().now());
    EXPECT_EQ(GetCount("SELECT quantitemp FROM mp WHERE idmp = 2"), KorvaneAppData::ComputeLedgerTotals(2).total);

    if (kind() != qvtest::DbKind::SQLite) return;
    QString error;
    ASSERT_TRUE(qvbench::ConnectTarget("sqlite:" + env.data() + "again.db", &error)) << error.toStdString();
    ASSERT_TRUE(qvbench::MillIsEmpty());
    qvbench::MakeMill(0.01, 7);
    EXPECT_EQ(digest().join(" | ").toStdString(), first.toStdString());
}

QV_DB_TEST_SUITE(MakeMillTest);

}  // namespace
