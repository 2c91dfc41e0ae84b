// Conversion of the older stock model into the stock ledger (MariaDB: the only
// engine a database of the older model can be on).
#include "DbFixture.h"
#include "data/SqlRunner.h"
#include "base/ErrorHandler.h"
#include "base/KvError.h"
#include "stock/ConvertStocks.h"

namespace {

using namespace KorvaneData;

QStringList rows(const QString& sql) {
    RecordSet rs = OpenReq(sql);
    QStringList out;
    for (; !rs.Eof(); rs.MoveNext()) {
        QStringList fields;
        for (int i = 0; i < rs.FieldCount(); ++i) fields << (rs.Field(i).isNull() ? QStringLiteral("NULL") : rs.Field(i).toString());
        out << fields.join(QLatin1Char('|'));
    }
    CloseRs(rs);
    return out;
}

class ConvertStocksTest : public qvtest::DbTest {
protected:
    // The tables the conversion reads and writes, as the upgrade step has them
    // when it calls the conversion.
    void SetUp() override {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        const char* const tables[] = {
            "CREATE TABLE commande_mp (idcommandemp INT UNSIGNED NOT NULL PRIMARY KEY, idproduit INT UNSIGNED NOT NULL DEFAULT 0)",
            "CREATE TABLE commande_mp_stock (idcommandemp INT UNSIGNED NOT NULL, nocellule VARCHAR(20) NOT NULL)",
            "CREATE TABLE stock_mp_lien (idcommandemp INT UNSIGNED NOT NULL, idstockop INT UNSIGNED NOT NULL)",
            "CREATE TABLE commande_mp_produit (idproduit INT UNSIGNED NOT NULL PRIMARY KEY, idstockop INT UNSIGNED NULL, "
            "nocellule VARCHAR(20) NOT NULL, nomtechnicien VARCHAR(30) NOT NULL, siloattente VARCHAR(20) NOT NULL, "
            "dateheure VARCHAR(12) NOT NULL)",
            "CREATE TABLE stock_entree (idstockentree INT UNSIGNED NOT NULL PRIMARY KEY, idstockop INT UNSIGNED NOT NULL DEFAULT 0, "
            "idstockserie INT UNSIGNED NULL)",
            "CREATE TABLE stock_op (idstockop INT UNSIGNED NOT NULL PRIMARY KEY, idstockserie INT UNSIGNED NULL, "
            "nocellule VARCHAR(20) NOT NULL, dateheureop VARCHAR(20) NOT NULL)",
            "CREATE TABLE stock_serie (idstockserie INT UNSIGNED NOT NULL PRIMARY KEY, idmp INT UNSIGNED NOT NULL, "
            "nocellule VARCHAR(20) NOT NULL, quantiteserie INT NOT NULL, dateheuredebut VARCHAR(12) NOT NULL, "
            "dateheurefin VARCHAR(12) NOT NULL)",
            "CREATE TABLE mp (idmp INT UNSIGNED NOT NULL PRIMARY KEY, idstockserie INT UNSIGNED NULL, quantitemp INT NOT NULL DEFAULT 0)",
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
        EXPECT_EQ(rows("SELECT * FROM commande_mp_produit ORDER BY idproduit"), QStringList({"10|108||||", "20|107|3|||"}));
        EXPECT_EQ(rows("SELECT idstockentree, idstockserie FROM stock_entree ORDER BY idstockentree"),
                  QStringList({"1|1", "2|NULL", "3|2"}));
        EXPECT_EQ(rows("SELECT idstockop, nocellule FROM stock_op ORDER BY idstockop"),
                  QStringList({"101|1", "102|1", "103|2", "104|2", "105|2", "107|$", "108|$"}));
        EXPECT_EQ(rows("SELECT idstockserie, dateheuredebut, dateheurefin FROM stock_serie ORDER BY idstockserie"),
                  QStringList({"1|200811010800|200811050900", "2|200812010800|200812030800", "3|200901100800|200901150800",
                               "4|x|y"}));
        EXPECT_EQ(rows("SELECT idmp, idstockserie, quantitemp FROM mp ORDER BY idmp"),
                  QStringList({"1|2|300", "2|3|100", "3|4|40", "4|9|7"}));
    }
};

INSTANTIATE_TEST_SUITE_P(Db, ConvertStocksTest, ::testing::Values(qvtest::DbKind::MariaDB), qvtest::DbKindParamName());

// Order lines from the bagged cell get the empty cell; links, receipts and
// operations that lead nowhere are left out; the last series is the current one.
TEST_P(ConvertStocksTest, ConvertsTheOlderModel) {
    KorvaneAppData::ConvertStocks();
    expectConverted();
}

// The upgrade runs it again after a failure further on: nothing doubles.
TEST_P(ConvertStocksTest, RunningAgainChangesNothing) {
    KorvaneAppData::ConvertStocks();
    KorvaneAppData::ConvertStocks();
    expectConverted();
}

// Two cells for one order line: the first is kept rather than failing on the
// order line's key.
TEST_P(ConvertStocksTest, OneRowPerOrderLine) {
    Execute("INSERT INTO commande_mp VALUES (4, 20)");
    Execute("INSERT INTO commande_mp_stock VALUES (4, '9')");
    KorvaneAppData::ConvertStocks();
    EXPECT_EQ(rows("SELECT idproduit, nocellule FROM commande_mp_produit ORDER BY idproduit"), QStringList({"10|", "20|3"}));
}

// A failure passes up under the procedure's name.
TEST_P(ConvertStocksTest, FailurePassesUp) {
    Execute("DROP TABLE stock_mp_lien");
    EXPECT_THROW(KorvaneAppData::ConvertStocks(), qv::KvError);
    EXPECT_TRUE(KorvaneFunctions::PendingErrorReport.contains("AppData.ConvertStocks"));
    // What ran before the failure stays.
    EXPECT_EQ(rows("SELECT idproduit FROM commande_mp_produit ORDER BY idproduit"), QStringList({"10", "20"}));
}

}  // namespace
