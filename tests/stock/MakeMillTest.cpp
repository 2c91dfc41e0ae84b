// The benchmarks' generated mill, at a small scale: the counts it promises,
// batch lines linked to their ledger operations, cached totals and running
// sums that agree with the ledger, an open order book on real open trips, and
// the same mill again for the same seed.
#include "MakeMill.h"
#include "DbFixture.h"
#include "base/Platform.h"
#include "data/DateTexts.h"
#include "data/SqlRunner.h"
#include "stock/StockLedger.h"

namespace {

using KorvaneData::GetCount;
using KorvaneData::GetStringValue;

class MakeMillTest : public qvtest::DbTest {
protected:
    // The running sums of a raw material's current series, as rows of text.
    static QStringList sums(const QVariant& idmp) {
        QStringList rows;
        for (const char* sql : {"SELECT c.quantitecumul, c.idstockopraz, c.irregulier FROM stock_cumul c JOIN mp ON mp.idstockserie = c.idstockserie "
                                "WHERE mp.idmp = ?",
                                "SELECT c.nocellule, c.quantitecumul, c.idstockopraz FROM stock_cumul_cellule c "
                                "JOIN mp ON mp.idstockserie = c.idstockserie WHERE mp.idmp = ? ORDER BY c.nocellule"}) {
            KorvaneData::RecordSet rs = KorvaneData::OpenReq(sql, {idmp});
            for (; !rs.Eof(); rs.MoveNext()) {
                QStringList row;
                for (int i = 0; i < rs.FieldCount(); ++i) row << KorvaneData::ValueText(rs.Field(i));
                rows << row.join(' ');
            }
            KorvaneData::CloseRs(rs);
        }
        return rows;
    }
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

// 998 batches, one order line each, then the open order book: the 1,000th
// order line, where a statement of order lines ends on every engine (20 rows
// to a statement on SQLite, 1,000 on a server), falls inside an open order.
constexpr double kScale = 0.00832;
constexpr int kBatches = 998;

TEST_P(MakeMillTest, SmallMill) {
    const qvbench::MillReport r = qvbench::MakeMill(kScale, 7);
    const QString first = digest().join(" | ");
    EXPECT_EQ(r.rowsOf("fab"), kBatches);
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM fab"), kBatches);
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM commande_produit a JOIN commande_produit b "
                       "ON b.idcommande = a.idcommande AND b.idproduit = 1001 WHERE a.idproduit = 1000"),
              1);
    // Every archived trip has its delivery note; the last trips are still open.
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM planning p WHERE p.statutplanning = '2' AND NOT EXISTS "
                       "(SELECT 1 FROM bl WHERE bl.idplanning = p.idplanning)"),
              0);
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM mp"), 16);  // with "[autre]"
    const qint32 lignes = GetCount("SELECT COUNT(*) FROM fab_mp");
    EXPECT_GE(lignes, kBatches * 9);
    EXPECT_LE(lignes, kBatches * 21);
    EXPECT_GT(GetCount("SELECT COUNT(*) FROM stock_op WHERE lettrechangement = 'E'"), 15);
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM stock_entree WHERE nolot = ''"), 0);
    // Skewed: the busiest raw material is in most batches.
    EXPECT_GT(GetCount("SELECT MAX(n) FROM (SELECT COUNT(*) AS n FROM fab_mp GROUP BY idmp) t"), kBatches / 2);
    // Each batch line is debited by its own "S" operation.
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM fab_mp f JOIN stock_op o ON o.idstockop = f.idstockop "
                       "WHERE o.lettrechangement = 'S' AND o.quantiteop = -f.quantitepesee"),
              lignes);
    // Closed series are closed, each raw material points to an open one.
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM mp m JOIN stock_serie s ON s.idstockserie = m.idstockserie WHERE s.dateheurefin <> ''"), 0);
    EXPECT_GT(GetCount("SELECT COUNT(*) FROM stock_serie WHERE dateheurefin <> ''"), 0);

    // The open order book: lines on no trip, lines on open trips (one loaded
    // full), notes of open trips and of the last month not invoiced yet; each
    // line with a note has its client's note on its trip, no other has one.
    EXPECT_GE(GetCount("SELECT COUNT(*) FROM commande_produit WHERE statutproduit IN ('0', '1')"), 10);
    EXPECT_GT(GetCount("SELECT COUNT(*) FROM commande_produit cp JOIN commande_planning cpl ON cpl.idproduit = cp.idproduit "
                       "JOIN planning p ON p.idplanning = cpl.idplanning WHERE p.statutplanning = '0' AND cp.statutproduit = '1'"),
              0);
    EXPECT_GE(GetCount("SELECT MAX(n) FROM (SELECT COUNT(*) AS n FROM commande_planning cpl JOIN planning p ON p.idplanning = cpl.idplanning "
                       "WHERE p.statutplanning = '0' GROUP BY cpl.idplanning) t"),
              2);
    EXPECT_GT(GetCount("SELECT COUNT(*) FROM bl WHERE facture = '0'"), 0);
    const char* noteOfLine = "EXISTS (SELECT 1 FROM commande_planning cpl JOIN bl ON bl.idplanning = cpl.idplanning "
                             "JOIN commande c ON c.idcommande = cp.idcommande WHERE cpl.idproduit = cp.idproduit AND bl.idclient = c.idclient)";
    EXPECT_EQ(GetCount(QStringLiteral("SELECT COUNT(*) FROM commande_produit cp WHERE cp.statutproduit IN ('0', '1') AND %1").arg(noteOfLine)), 0);
    EXPECT_EQ(GetCount(QStringLiteral("SELECT COUNT(*) FROM commande_produit cp WHERE cp.statutproduit IN ('2', '3') AND NOT %1").arg(noteOfLine)),
              0);
    // An order's status is the lowest of its lines'.
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM commande c WHERE c.statutcommande <> "
                       "(SELECT MIN(cp.statutproduit) FROM commande_produit cp WHERE cp.idcommande = c.idcommande)"),
              0);
    // Every order line has its raw-material lines; some ask for an additive by weight.
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM commande_produit cp WHERE NOT EXISTS (SELECT 1 FROM commande_mp cm WHERE cm.idproduit = cp.idproduit)"), 0);
    EXPECT_GT(GetCount("SELECT COUNT(*) FROM commande_mp WHERE pourcentmp = 0 AND quantitecommandemp > 0"), 0);
    // The busiest raw materials are kept in two depots.
    EXPECT_GT(GetCount("SELECT COUNT(*) FROM (SELECT idmp FROM stock_depot GROUP BY idmp HAVING COUNT(*) > 1) t"), 0);

    // The cached totals are those of the ledger, and the running sums those the
    // program rebuilds from it.
    for (const QVariant& idmp : KorvaneData::ListFromReq("SELECT idmp FROM mp WHERE idmp > 1")) {
        const Stock::LedgerTotals truth = Stock::ComputeLedgerTotals(idmp.toInt());
        EXPECT_EQ(GetCount("SELECT quantitemp FROM mp WHERE idmp = ?", {idmp}), truth.total) << idmp.toInt();
        EXPECT_EQ(GetCount("SELECT COUNT(*) FROM stock_depot WHERE idmp = ?", {idmp}), truth.depots.size()) << idmp.toInt();
        for (auto it = truth.depots.constBegin(); it != truth.depots.constEnd(); ++it)
            EXPECT_EQ(GetCount("SELECT quantitemp FROM stock_depot WHERE idmp = ? AND iddepot = ?", {idmp, it.key()}), it.value());
        const QStringList made = sums(idmp);
        EXPECT_FALSE(made.isEmpty()) << idmp.toInt();
        Stock::StocksRecalcComplet(idmp.toInt());
        EXPECT_EQ(sums(idmp).join(" / ").toStdString(), made.join(" / ").toStdString()) << idmp.toInt();
    }
    // ... and stay so through the ledger, in both depots of the busiest one.
    Stock::StocksChange(2, "21", 0, -100, "S", KorvaneFunctions::SysClock().now());
    Stock::LedgerTotals cached;
    cached.total = GetCount("SELECT quantitemp FROM mp WHERE idmp = 2");
    for (const QVariant& d : KorvaneData::ListFromReq("SELECT iddepot FROM stock_depot WHERE idmp = 2"))
        cached.depots.insert(d.toInt(), GetCount("SELECT quantitemp FROM stock_depot WHERE idmp = 2 AND iddepot = ?", {d}));
    EXPECT_EQ(cached.depots.size(), 2);
    EXPECT_TRUE(cached == Stock::ComputeLedgerTotals(2));

    if (kind() != qvtest::DbKind::SQLite) return;
    QString error;
    ASSERT_TRUE(qvbench::ConnectTarget("sqlite:" + env.data() + "again.db", &error)) << error.toStdString();
    ASSERT_TRUE(qvbench::MillIsEmpty());
    qvbench::MakeMill(kScale, 7);
    EXPECT_EQ(digest().join(" | ").toStdString(), first.toStdString());
}

QV_DB_TEST_SUITE(MakeMillTest);

}  // namespace
