// The ledger's maintenance commands: the stock export read back byte for byte,
// and the clean-up of operations posted more than once.
#include "FakeShell.h"
#include "StockFixture.h"
#include "base/AppState.h"
#include "data/SqlRunner.h"
#include "shell/CommandRegistry.h"
#include "shell/Commands.h"
#include "stock/StockLedger.h"
#include "stock/StockMaintenance.h"

#include <QFile>

namespace {

using namespace Stock;
using KorvaneData::Execute;
using KorvaneData::GetCount;

QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

class StockMaintenanceTest : public qvtest::StockDbTest {
protected:
    void mp(qint32 idmp, const QString& nom, const char* afficher = "1") {
        insertRow("mp", {{"idmp", idmp}, {"nommp", nom}, {"idstockserie", QVariant()}, {"afficher", afficher}});
    }
    qint32 quantiteMP(qint32 idmp) { return GetCount("SELECT quantitemp FROM mp WHERE idmp = ?", {idmp}); }
    QList<qint32> operations(qint32 idmp) {
        QList<qint32> ids;
        KorvaneData::RecordSet rs = KorvaneData::OpenReq(
            "SELECT idstockop FROM stock_op WHERE idstockserie = ? ORDER BY idstockop", {StocksSerieID(idmp)});
        for (; !rs.Eof(); rs.MoveNext()) ids << rs.Field("idstockop").toInt();
        return ids;
    }
};

// Shown raw materials in name order, one line per cell of the current series
// in cell order, the stock now (negative too, a future receipt left out) and
// the latest operation's date (the future one shown). A raw material without
// series or hidden has no line; a ";" in a name is written as it is. The file
// replaces the previous one and is opened at once.
TEST_P(StockMaintenanceTest, StocksCsvGoldenFile) {
    qvtest::ScopedFakeShell shell(qvtest::ScopedFakeShell::Waits::Real);
    auto recorded = std::make_unique<qvtest::WaitsRecorded>(Now);
    const qvtest::WaitsRecorded& clock = *recorded;
    qvtest::ScopedClock waits(std::move(recorded));
    mp(6, "Orge; brassicole");
    mp(7, "Avoine");
    mp(8, "Son", "0");
    StocksChange(6, "2", 0, 500, "E", Now.addDays(-2));
    StocksChange(6, "1", 0, 1200, "E", Now.addDays(-3));
    StocksChange(6, "1", 0, -450, "S", Now.addSecs(-3600));
    StocksChange(6, "2", 0, 300, "E", Now.addDays(1));
    StocksChange(7, "1", 0, -80, "S", Now.addDays(-1));
    StocksChange(8, "1", 0, 100, "E", Now.addDays(-1));
    const QString expected = KorvaneFunctions::DataPath + "Export/stocks.csv";
    qvtest::TempEnv::writeFile(expected, QByteArray(3000, 'x'));

    EXPECT_EQ(StocksExcel(), expected);
    EXPECT_EQ(bytesOf(expected), bytesOf(QV_SOURCE_DIR "/tests/stock/fixtures/stocks.csv"));
    EXPECT_EQ(shell->calls(), QStringList({"open:" + expected}));
    EXPECT_EQ(clock.waited, 0);
}

// No raw material shown: a beep, no file, nothing opened.
TEST_P(StockMaintenanceTest, NothingShownOnlyBeeps) {
    qvtest::ScopedFakeShell shell;
    Execute("UPDATE mp SET afficher = '0'");
    EXPECT_EQ(StocksExcel(), QString());
    EXPECT_EQ(ui->beeps, 1);
    EXPECT_FALSE(QFile::exists(KorvaneFunctions::DataPath + "Export/stocks.csv"));
    EXPECT_TRUE(shell->calls().isEmpty());
}

// Three identical batch uses: the oldest stays. Two: both stay. Three where a
// batch line points at the second: that one stays, the two others go. The
// cached stock follows the operations left; an operation of another cell is
// no copy.
TEST_P(StockMaintenanceTest, CleanStocksDeletesRepeatsOnly) {
    mp(6, "Orge");
    mp(7, "Avoine");
    const QDateTime t = Now.addDays(-1);
    for (qint32 idmp : {5, 6, 7}) StocksChange(idmp, "1", 0, 1000, "E", t.addDays(-1));
    QList<qint32> triple, pair, referenced;
    for (int i = 0; i < 3; ++i) triple << StocksChange(5, "1", 0, -200, "S", t);
    StocksChange(5, "2", 0, -200, "S", t);
    for (int i = 0; i < 2; ++i) pair << StocksChange(6, "1", 0, -200, "S", t);
    for (int i = 0; i < 3; ++i) referenced << StocksChange(7, "1", 0, -200, "S", t);
    insertRow("fab", {{"idfab", 40}, {"nomfab", "Porc"}, {"dateheurefab", "202612130800"}, {"quantitefab", 0}});
    insertRow("fab_mp", {{"idfab", 40}, {"idmp", 7}, {"nocellule", "1"}, {"quantitefabmp", 200}, {"idstockop", referenced[1]},
                         {"typepesee", "0"}, {"dateheure", ""}});
    ASSERT_EQ(quantiteMP(5), 200);

    EXPECT_EQ(CleanStocks(), 4);
    const QList<qint32> mp5 = operations(5);
    EXPECT_TRUE(mp5.contains(triple[0]));
    EXPECT_FALSE(mp5.contains(triple[1]) || mp5.contains(triple[2]));
    EXPECT_EQ(mp5.size(), 3);
    EXPECT_EQ(operations(6).size(), 3);
    EXPECT_EQ(operations(7), QList<qint32>({operations(7).first(), referenced[1]}));
    EXPECT_EQ(quantiteMP(5), 600);
    EXPECT_EQ(quantiteMP(6), 600);
    EXPECT_EQ(quantiteMP(7), 800);
    EXPECT_EQ(ComputeLedgerTotals(5).total, 600);
    // Nothing left to clean.
    EXPECT_EQ(CleanStocks(), 0);
}

// The command words reach both procedures.
TEST_P(StockMaintenanceTest, CommandWords) {
    qvtest::ScopedFakeShell shell(qvtest::ScopedFakeShell::Waits::Real);
    InstallStockMaintenanceCommands();
    mp(6, "Orge");
    for (int i = 0; i < 3; ++i) StocksChange(6, "1", 0, 100, "E", Now.addDays(-1));
    KorvaneMain::Exec("cleanstocks");
    EXPECT_EQ(operations(6).size(), 1);
    KorvaneMain::Exec("stocksexcel");
    EXPECT_EQ(shell->calls().size(), 1);
    KorvaneMain::CommandRegistry::remove("CleanStocks");
    KorvaneMain::CommandRegistry::remove("StocksExcel");
}

QV_DB_TEST_SUITE(StockMaintenanceTest);

}  // namespace
