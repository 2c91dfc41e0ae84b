// The stock sheet and the composition sheet from their shipped templates:
// one row per used cell of each shown raw material with its balance, the
// composition's lines, and both read back from their PDF.
#include "../documents/DocumentFixture.h"

#include "FixedClock.h"
#include "data/SqlRunner.h"
#include "reports/StockSheets.h"
#include "stock/StockLedger.h"

namespace stock_sheets {

using qvtest::joined;

// BLÉ has no stock series; MINÉRAL's series 7 has used cells C1 (700 kg), C2
// (emptied, then -50 kg) and C3 (0 kg); MAÏS's series 8 has no operation;
// ZINC is not shown.
class StockSheetsTest : public qvtest::DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        if (IsSkipped()) return;
        KorvaneData::Execute("UPDATE modele_eti SET adresse1 = ? WHERE nommodele = ?", {"Moulin Testard", "Standard"});
        KorvaneData::Execute("UPDATE mp SET afficher = '0' WHERE nommp = '[autre]'");
        KorvaneData::Execute("UPDATE mp SET idstockserie = 7 WHERE idmp = 3");
        KorvaneData::Execute("UPDATE mp SET idstockserie = 8 WHERE idmp = 4");
        insertRow("mp", {{"idmp", 5}, {"nommp", "ZINC"}, {"afficher", "0"}, {"idstockserie", 9}});
        int id = 0;
        const auto op = [&](int serie, const char* cell, int kg, const char* letter, const char* when) {
            insertRow("stock_op", {{"idstockop", ++id}, {"idstockserie", serie}, {"quantiteop", kg}, {"nocellule", cell},
                                   {"lettrechangement", letter}, {"dateheureop", when}});
        };
        op(7, "C1", 1000, "E", "202612010800");
        op(7, "C2", 200, "E", "202612030700");
        op(7, "C1", -300, "F", "202612020900");
        op(7, "C2", 0, "0", "202612040000");
        op(7, "C2", -50, "F", "202612050000");
        op(7, "C3", 100, "E", "202612060000");
        op(7, "C3", -100, "F", "202612070000");
        op(9, "Z1", 10, "E", "202612010000");
        insertRow("formule_mp", {{"idformulemp", 1}, {"idformulecompo", 200}, {"idmp", 2}, {"pourcentmp", 60.5}});
        insertRow("formule_mp", {{"idformulemp", 2}, {"idformulecompo", 200}, {"idmp", 3}, {"pourcentmp", 0}});
        insertRow("formule_mp", {{"idformulemp", 3}, {"idformulecompo", 200}, {"idmp", 4}, {"pourcentmp", 39.5}});
        clock.set(std::make_unique<qvtest::FixedClock>(QDateTime(QDate(2026, 12, 14), QTime(5, 12))));
    }
    qvtest::ScopedClock clock;
};

// Rows by name: the name alone without a series, one row per used cell with
// a series (a zero or negative balance too), none for a series never used.
TEST_P(StockSheetsTest, StockSheet) {
    ClsKorvanePrint job;
    ASSERT_TRUE(Reports::LayOutStocks(job, "A"));
    EXPECT_EQ(job.docKey(), "Stocks");
    EXPECT_EQ(job.templatePath(), "Printer\\stocks.dat");
    EXPECT_EQ(job.outputFileName(), "stocks_2026-12-14_05h12");
    EXPECT_EQ(job.GetVariable("DATEHEURE"), "14/12/2026 05:12");
    EXPECT_EQ(job.tables().value(0).Rows, QList<QStringList>({{"BLÉ", "", "", ""},
                                                              {"MINÉRAL", "700", "C1", "02/12/2026 09:00"},
                                                              {"MINÉRAL", "-50", "C2", "05/12/2026 00:00"},
                                                              {"MINÉRAL", "0", "C3", "07/12/2026 00:00"}}));
    const auto pages = pdfPages(job, "stocks");
    ASSERT_EQ(pages.size(), 1);
    const QString text = joined(pages[0]);
    for (const char* expected : {"Moulin Testard", "ÉTAT DES STOCKS", "Le 14/12/2026 05:12",
                                 "Matière première Stock (kg) Cellule Dernier mouvement", "MINÉRAL 700 C1 02/12/2026 09:00",
                                 "-50 C2 05/12/2026 00:00"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains("ZINC")) << text.toStdString();

    KorvaneData::Execute("UPDATE mp SET afficher = '0'");
    Reports::ImprimerStocks("A");
    EXPECT_EQ(ui->beeps, 1);
    EXPECT_TRUE(ui->dialogTitles.isEmpty());
}

// The sheet's statements do not grow with the raw materials, cells and
// operations: four more raw materials with three cells each, written through
// the ledger, cost no statement more, and show their balances.
TEST_P(StockSheetsTest, StatementsDoNotGrowWithTheStock) {
    const auto statements = [](ClsKorvanePrint& job) {
        const qint64 before = KorvaneData::StatementCount;
        EXPECT_TRUE(Reports::LayOutStocks(job, "A"));
        return KorvaneData::StatementCount - before;
    };
    ClsKorvanePrint few;
    const qint64 baseline = statements(few);
    for (int k = 0; k < 4; ++k) {
        insertRow("mp", {{"idmp", 20 + k}, {"nommp", QString("SEL %1").arg(k)}, {"afficher", "1"}});
        for (const char* cell : {"A", "B", "C"})
            for (int day = 1; day <= 3; ++day)
                Stock::StocksChange(20 + k, cell, 0, 100 * day, "E", QDateTime(QDate(2026, 12, day), QTime(8, 0)));
    }
    ClsKorvanePrint many;
    EXPECT_EQ(statements(many), baseline);
    const QList<QStringList> rows = many.tables().value(0).Rows;
    ASSERT_EQ(rows.size(), 16);
    EXPECT_EQ(rows.last(), QStringList({"SEL 3", "600", "C", "03/12/2026 08:00"}));
}

// The lines in their order, a raw material given in kilograms without a
// percentage; a composition without lines has no table; none: a beep.
TEST_P(StockSheetsTest, CompositionSheet) {
    ClsKorvanePrint job;
    ASSERT_TRUE(Reports::LayOutCompoFormule(job, 200, "A"));
    EXPECT_EQ(job.docKey(), "CompoFormule");
    EXPECT_EQ(job.templatePath(), "Printer\\compoformule.dat");
    EXPECT_EQ(job.outputFileName(), "compoformule_VL 18");
    EXPECT_EQ(job.GetVariable("NOFORMULE"), "20");
    EXPECT_EQ(job.GetVariable("NOMFORMULE"), "VL 18");
    EXPECT_EQ(job.GetVariable("NOCOMPO"), "200");
    EXPECT_EQ(job.GetVariable("DATECOMPO"), "01/01/2026 00:00");
    EXPECT_EQ(job.tables().value(0).Rows, QList<QStringList>({{"60,5", "BLÉ"}, {"", "MINÉRAL"}, {"39,5", "MAÏS"}}));
    const QString text = joined(pdfPages(job, "compo").value(0));
    for (const char* expected : {"Moulin Testard", "COMPOSITION DE FORMULE", "Formule n° 20 : VL 18",
                                 "Composition n° 200 du 01/01/2026 00:00", "% Matière première", "60,5 BLÉ", "39,5 MAÏS"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();

    ClsKorvanePrint empty;
    ASSERT_TRUE(Reports::LayOutCompoFormule(empty, 210, "A"));
    EXPECT_TRUE(empty.tables().isEmpty());
    EXPECT_EQ(empty.GetVariable("NOMFORMULE"), "VL Croissance");

    Reports::ImprimerCompoFormule(999, "A");
    EXPECT_EQ(ui->beeps, 1);
    Reports::ImprimerCompoFormule(200, "A");
    ASSERT_EQ(ui->dialogTitles.size(), 1);
    EXPECT_TRUE(ui->dialogTitles[0].startsWith("Aperçu avant impression")) << ui->dialogTitles[0].toStdString();
}

QV_DB_TEST_SUITE(StockSheetsTest);

}  // namespace stock_sheets
