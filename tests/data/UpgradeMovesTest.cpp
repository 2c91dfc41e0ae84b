// The data moves of the later upgrade steps, on the tables as their steps
// have them, on every engine: the rows they leave, and nothing more when run
// again.
#include "DbFixture.h"
#include "RowsOf.h"
#include "data/SqlRunner.h"
#include "data/UpgradeSteps.h"

namespace {

using namespace KorvaneData;

class UpgradeMovesTest : public qvtest::DbTest {
protected:
    // Replaces the fresh table by one of the older shape.
    static void table(const char* create) {
        const QString sql = QString::fromUtf8(create);
        Execute(QStringLiteral("DROP TABLE IF EXISTS ") + sql.section(QLatin1Char(' '), 2, 2));
        Execute(sql);
    }
    static void run(const std::vector<const char*>& statements) {
        for (const char* sql : statements) Execute(QString::fromUtf8(sql));
    }

    void stockOps() {
        table("CREATE TABLE stock_op (idstockop INT NOT NULL PRIMARY KEY, idstockentree INT NULL, quantiteop INT NOT NULL, "
              "lettrechangement CHAR(1) NOT NULL, dateheureop VARCHAR(20) NOT NULL)");
        table("CREATE TABLE fab_mp (idfabmp INT NOT NULL PRIMARY KEY, idstockop INT NULL, dateheure VARCHAR(12) NOT NULL)");
    }
};

// Adjustments dated "dd/mm/yyyy ..." in 2009: only negative ones on receipt
// 0 with letter R; a short text is cut as the characters fall.
TEST_P(UpgradeMovesTest, RepairAdjustmentDates) {
    stockOps();
    run({"INSERT INTO stock_op VALUES (1, 0, -5, 'R', '15/03/2009 10:20'), (2, 0, -5, 'R', '5/3/2009'), "
         "(3, 0, 0, 'R', '01/02/2009 08:00'), (4, NULL, -5, 'R', '01/02/2009 08:00'), (5, 0, -5, 'S', '01/02/2009 08:00'), "
         "(6, 0, -5, 'R', '01/02/2010 08:00'), (7, 0, -5, 'R', '200903150000'), (8, 3, -5, 'R', '01/02/2009 08:00')"});
    const QStringList expected{"1|200903150000", "2|09/25/0000", "3|01/02/2009 08:00", "4|01/02/2009 08:00", "5|01/02/2009 08:00",
                               "6|01/02/2010 08:00", "7|200903150000", "8|01/02/2009 08:00"};
    KorvaneData::upgrade::RepairAdjustmentDates();
    EXPECT_EQ(qvtest::RowsOf("SELECT idstockop, dateheureop FROM stock_op ORDER BY idstockop"), expected);
    KorvaneData::upgrade::RepairAdjustmentDates();
    EXPECT_EQ(qvtest::RowsOf("SELECT idstockop, dateheureop FROM stock_op ORDER BY idstockop"), expected);
}

// Uses dated in the 1900s take their batch line's date: the last line when
// two point to one use; receipts' operations, zero uses, other letters and
// other dates keep theirs.
TEST_P(UpgradeMovesTest, DatesFromBatchLines) {
    stockOps();
    run({"INSERT INTO stock_op VALUES (11, NULL, -10, 'S', '190001010000'), (12, NULL, -10, 'S', '190001010000'), "
         "(13, NULL, -10, 'S', '190001010000'), (14, 5, -10, 'S', '190001010000'), (15, NULL, 0, 'S', '190001010000'), "
         "(16, NULL, -10, 'S', '200901010000'), (17, NULL, -10, 'A', '190001010000')",
         "INSERT INTO fab_mp VALUES (1, 11, '200901100800'), (2, 12, '200902010800'), (3, 12, '200902020900'), "
         "(4, 14, '200903010800'), (5, 15, '200904010800'), (6, 16, '200905010800'), (7, NULL, '200906010800'), "
         "(8, 17, '200907010800')"});
    const QStringList expected{"11|200901100800", "12|200902020900", "13|190001010000", "14|190001010000",
                               "15|190001010000", "16|200901010000", "17|190001010000"};
    KorvaneData::upgrade::DatesFromBatchLines();
    EXPECT_EQ(qvtest::RowsOf("SELECT idstockop, dateheureop FROM stock_op ORDER BY idstockop"), expected);
    KorvaneData::upgrade::DatesFromBatchLines();
    EXPECT_EQ(qvtest::RowsOf("SELECT idstockop, dateheureop FROM stock_op ORDER BY idstockop"), expected);
}

// Clients without an order get status 8, never client 1; orders of no
// client count for none, and without any order no client changes.
TEST_P(UpgradeMovesTest, MarkClientsWithoutOrders) {
    struct Case {
        const char* name;
        std::vector<const char*> orders;
        QStringList statuses;
    };
    const Case cases[] = {
        {"orders", {"INSERT INTO commande VALUES (1, 2), (2, 2), (3, 5), (4, NULL)"}, {"1|1", "2|1", "3|8", "4|8", "5|1"}},
        {"no order", {}, {"1|1", "2|1", "3|1", "4|1", "5|1"}},
        {"orders of no client", {"INSERT INTO commande VALUES (1, NULL)"}, {"1|1", "2|1", "3|1", "4|1", "5|1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Older shapes, without the references.
        withoutKeptReferences();
        table("CREATE TABLE commande (idcommande INT NOT NULL PRIMARY KEY, idclient INT NULL)");
        table("CREATE TABLE client (idclient INT NOT NULL PRIMARY KEY, codestatut CHAR(1) NOT NULL)");
        run({"INSERT INTO client VALUES (1, '1'), (2, '1'), (3, '1'), (4, '1'), (5, '1')"});
        run(c.orders);
        KorvaneData::upgrade::MarkClientsWithoutOrders();
        EXPECT_EQ(qvtest::RowsOf("SELECT idclient, codestatut FROM client ORDER BY idclient"), c.statuses);
    }
}

// Each raw material with a series gets its stock in its depot, once; a row
// already there for that depot stays as it is. New rows are numbered in the
// order of the raw materials.
TEST_P(UpgradeMovesTest, FillStockDepot) {
    table("CREATE TABLE mp (idmp INT NOT NULL PRIMARY KEY, idstockserie INT NULL, iddepot INT NULL, quantitemp INT NOT NULL)");
    run({"DELETE FROM stock_depot",
         "INSERT INTO stock_depot (idmp, iddepot, quantitemp) VALUES (4, 11, 999), (5, 11, 7)",
         "INSERT INTO mp VALUES (1, 5, 11, 300), (2, NULL, 11, 80), (3, 6, 12, 0), (4, 7, 11, 50), (5, 8, 12, 60), (6, 9, 12, -20)"});
    const QStringList expected{"4|11|NULL|999", "5|11|NULL|7", "1|11|NULL|300", "3|12|NULL|0", "5|12|NULL|60", "6|12|NULL|-20"};
    KorvaneData::upgrade::FillStockDepot();
    EXPECT_EQ(qvtest::RowsOf("SELECT idmp, iddepot, idstockserie, quantitemp FROM stock_depot ORDER BY idstockdepot"), expected);
    KorvaneData::upgrade::FillStockDepot();
    EXPECT_EQ(qvtest::RowsOf("SELECT idmp, iddepot, idstockserie, quantitemp FROM stock_depot ORDER BY idstockdepot"), expected);
}

// Shown formulas in depot 11, once, in the order of the formulas.
TEST_P(UpgradeMovesTest, FillFormuleDepot) {
    table("CREATE TABLE formule (idformule INT NOT NULL PRIMARY KEY, afficher CHAR(1) NOT NULL)");
    run({"DELETE FROM formule_depot",
         "INSERT INTO formule_depot (idformule, iddepot) VALUES (3, 11), (4, 12)",
         "INSERT INTO formule VALUES (1, '1'), (2, '0'), (3, '1'), (4, '1'), (5, '1')"});
    const QStringList expected{"3|11", "4|12", "1|11", "4|11", "5|11"};
    KorvaneData::upgrade::FillFormuleDepot();
    EXPECT_EQ(qvtest::RowsOf("SELECT idformule, iddepot FROM formule_depot ORDER BY idformuledepot"), expected);
    KorvaneData::upgrade::FillFormuleDepot();
    EXPECT_EQ(qvtest::RowsOf("SELECT idformule, iddepot FROM formule_depot ORDER BY idformuledepot"), expected);
}

QV_DB_TEST_SUITE(UpgradeMovesTest);

}  // namespace
