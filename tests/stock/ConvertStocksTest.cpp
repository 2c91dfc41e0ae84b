// Conversion of the older stock model into the stock ledger. A database of
// the older model is only ever on MariaDB; the conversion is written for
// every engine and checked on each.
#include "DbFixture.h"
#include "RowsOf.h"
#include "data/SqlRunner.h"
#include "base/ErrorHandler.h"
#include "base/KvError.h"
#include "stock/ConvertStocks.h"

namespace {

using namespace KorvaneData;

class ConvertStocksTest : public qvtest::DbTest {
protected:
    // The tables the conversion reads and writes, as the upgrade step has them
    // when it calls the conversion.
    void SetUp() override {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        const char* const tables[] = {
            "CREATE TABLE commande_mp (idcommandemp INT NOT NULL PRIMARY KEY, idproduit INT NOT NULL DEFAULT 0)",
            "CREATE TABLE commande_mp_stock (idcommandemp INT NOT NULL, nocellule VARCHAR(20) NOT NULL)",
            "CREATE TABLE stock_mp_lien (idcommandemp INT NOT NULL, idstockop INT NOT NULL)",
            "CREATE TABLE commande_mp_produit (idproduit INT NOT NULL PRIMARY KEY, idstockop INT NULL, "
            "nocellule VARCHAR(20) NOT NULL, nomtechnicien VARCHAR(30) NOT NULL, siloattente VARCHAR(20) NOT NULL, "
            "dateheure VARCHAR(12) NOT NULL)",
            "CREATE TABLE stock_entree (idstockentree INT NOT NULL PRIMARY KEY, idstockop INT NOT NULL DEFAULT 0, "
            "idstockserie INT NULL)",
            "CREATE TABLE stock_op (idstockop INT NOT NULL PRIMARY KEY, idstockserie INT NULL, "
            "nocellule VARCHAR(20) NOT NULL, dateheureop VARCHAR(20) NOT NULL)",
            "CREATE TABLE stock_serie (idstockserie INT NOT NULL PRIMARY KEY, idmp INT NOT NULL, "
            "nocellule VARCHAR(20) NOT NULL, quantiteserie INT NOT NULL, dateheuredebut VARCHAR(12) NOT NULL, "
            "dateheurefin VARCHAR(12) NOT NULL)",
            "CREATE TABLE mp (idmp INT NOT NULL PRIMARY KEY, idstockserie INT NULL, quantitemp INT NOT NULL DEFAULT 0)",
        };
        for (const char* sql : tables) {
            const QString create = QString::fromUtf8(sql);
            Execute(QStringLiteral("DROP TABLE IF EXISTS ") + create.section(QLatin1Char(' '), 2, 2));
            Execute(create);
        }
        const char* const data[] = {
            // Order line 10 from the bagged stock, line 20 from cell 3; line 0 and link 77 lead nowhere.
            "INSERT INTO commande_mp VALUES (1, 10), (2, 20), (3, 0)",
            "INSERT INTO commande_mp_stock VALUES (1, '$'), (2, '3'), (3, '1'), (77, '2')",
            "INSERT INTO stock_mp_lien VALUES (1, 108), (2, 107), (77, 105)",
            // Receipt 2's operation is missing.
            "INSERT INTO stock_entree VALUES (1, 101, NULL), (2, 999, NULL), (3, 104, NULL)",
            "INSERT INTO stock_op VALUES (101, 1, '', '200811010800'), (102, 1, '', '200811050900'), "
            "(103, 2, '', '15/03/2009 10:20'), (104, 2, '', '200812010800'), (105, 2, '', '200812030800'), "
            "(107, 3, '', '200901150800'), (108, 3, '', '200901100800')",
            // Series 4 has no operation: its dates stay.
            "INSERT INTO stock_serie VALUES (1, 1, '1', 500, '', ''), (2, 1, '2', 300, '', ''), (3, 2, '$', 100, '', ''), "
            "(4, 3, '5', 40, 'x', 'y')",
            // Raw material 4 has no series: left as it is.
            "INSERT INTO mp VALUES (1, NULL, 0), (2, NULL, 0), (3, NULL, 0), (4, 9, 7)",
        };
        for (const char* sql : data) Execute(QString::fromUtf8(sql));
    }

    void expectConverted() {
        EXPECT_EQ(qvtest::RowsOf("SELECT * FROM commande_mp_produit ORDER BY idproduit"), QStringList({"10|108||||", "20|107|3|||"}));
        EXPECT_EQ(qvtest::RowsOf("SELECT idstockentree, idstockserie FROM stock_entree ORDER BY idstockentree"),
                  QStringList({"1|1", "2|NULL", "3|2"}));
        EXPECT_EQ(qvtest::RowsOf("SELECT idstockop, nocellule FROM stock_op ORDER BY idstockop"),
                  QStringList({"101|1", "102|1", "103|2", "104|2", "105|2", "107|$", "108|$"}));
        EXPECT_EQ(qvtest::RowsOf("SELECT idstockserie, dateheuredebut, dateheurefin FROM stock_serie ORDER BY idstockserie"),
                  QStringList({"1|200811010800|200811050900", "2|200812010800|200812030800", "3|200901100800|200901150800",
                               "4|x|y"}));
        EXPECT_EQ(qvtest::RowsOf("SELECT idmp, idstockserie, quantitemp FROM mp ORDER BY idmp"),
                  QStringList({"1|2|300", "2|3|100", "3|4|40", "4|9|7"}));
    }
};

QV_DB_TEST_SUITE(ConvertStocksTest);

// Order lines from the bagged cell get the empty cell; links, receipts and
// operations that lead nowhere are left out; the last series is the current one.
TEST_P(ConvertStocksTest, ConvertsTheOlderModel) {
    Stock::ConvertStocks();
    expectConverted();
}

// The upgrade runs it again after a failure further on: nothing doubles.
TEST_P(ConvertStocksTest, RunningAgainChangesNothing) {
    Stock::ConvertStocks();
    Stock::ConvertStocks();
    expectConverted();
}

// Two cells for one order line: the first is kept rather than failing on the
// order line's key.
TEST_P(ConvertStocksTest, OneRowPerOrderLine) {
    Execute("INSERT INTO commande_mp VALUES (4, 20)");
    Execute("INSERT INTO commande_mp_stock VALUES (4, '9')");
    Stock::ConvertStocks();
    EXPECT_EQ(qvtest::RowsOf("SELECT idproduit, nocellule FROM commande_mp_produit ORDER BY idproduit"), QStringList({"10|", "20|3"}));
}

// An order line already converted keeps its row and takes its operation; a
// link to operation 0 is a link; the last of several links wins; operations
// and receipts of no series stay without one; a last series with no stock
// gives no stock; a series of a raw material that is gone is left out.
TEST_P(ConvertStocksTest, EdgeCases) {
    const char* const data[] = {
        "INSERT INTO commande_mp VALUES (5, 30), (6, 40), (7, 50)",
        "INSERT INTO commande_mp_produit VALUES (30, NULL, 'X', 'Jean', 'S2', '200901010800')",
        "INSERT INTO commande_mp_stock VALUES (5, '4'), (6, '$'), (7, '')",
        "INSERT INTO stock_mp_lien VALUES (5, 102), (6, 0), (7, 101), (7, 103)",
        "INSERT INTO stock_op VALUES (110, NULL, '', '200902010800'), (111, 0, '', '200902020800'), "
        "(112, 5, 'old', '200903010800'), (113, 7, '', '01/02/2009 10:00')",
        "INSERT INTO stock_entree VALUES (4, 110, NULL), (5, 111, NULL), (6, 0, NULL)",
        "INSERT INTO stock_serie VALUES (5, 5, '', 0, '', ''), (6, 9, '7', 10, '', ''), (7, 6, '8', 25, 'a', 'b')",
        "INSERT INTO mp VALUES (5, 3, 99), (6, NULL, 0)",
    };
    for (const char* sql : data) Execute(QString::fromUtf8(sql));
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        Stock::ConvertStocks();
        EXPECT_EQ(qvtest::RowsOf("SELECT * FROM commande_mp_produit ORDER BY idproduit"),
                  QStringList({"10|108||||", "20|107|3|||", "30|102|X|Jean|S2|200901010800", "40|0||||", "50|103||||"}));
        EXPECT_EQ(qvtest::RowsOf("SELECT idstockentree, idstockserie FROM stock_entree ORDER BY idstockentree"),
                  QStringList({"1|1", "2|NULL", "3|2", "4|NULL", "5|NULL", "6|NULL"}));
        EXPECT_EQ(qvtest::RowsOf("SELECT idstockop, nocellule FROM stock_op ORDER BY idstockop"),
                  QStringList({"101|1", "102|1", "103|2", "104|2", "105|2", "107|$", "108|$", "110|", "111|", "112|", "113|8"}));
        EXPECT_EQ(qvtest::RowsOf("SELECT idstockserie, dateheuredebut, dateheurefin FROM stock_serie ORDER BY idstockserie"),
                  QStringList({"1|200811010800|200811050900", "2|200812010800|200812030800", "3|200901100800|200901150800",
                               "4|x|y", "5|200903010800|200903010800", "6||", "7|a|b"}));
        EXPECT_EQ(qvtest::RowsOf("SELECT idmp, idstockserie, quantitemp FROM mp ORDER BY idmp"),
                  QStringList({"1|2|300", "2|3|100", "3|4|40", "4|9|7", "5|5|0", "6|7|25"}));
    }
}

// A failure passes up under the procedure's name.
TEST_P(ConvertStocksTest, FailurePassesUp) {
    Execute("DROP TABLE stock_mp_lien");
    EXPECT_THROW(Stock::ConvertStocks(), KorvaneFunctions::KvError);
    EXPECT_TRUE(KorvaneFunctions::PendingErrorReport.contains("AppData.ConvertStocks"));
    // What ran before the failure stays.
    EXPECT_EQ(qvtest::RowsOf("SELECT idproduit FROM commande_mp_produit ORDER BY idproduit"), QStringList({"10", "20"}));
}

}  // namespace
