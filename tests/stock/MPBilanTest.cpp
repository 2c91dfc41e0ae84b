// The cell balance's checks and its save: when a new series is opened, what
// it carries, and the cached totals after it.
#include "LedgerBuilder.h"
#include "StockFixture.h"
#include "data/SqlRunner.h"
#include "stock/MPBilan.h"
#include "stock/StockLedger.h"

namespace {

using namespace Stock;
using KorvaneData::GetCount;
using KorvaneData::GetStringValue;
using qvtest::Day;
using qvtest::DayText;
using qvtest::LedgerBuilder;

BilanSlot coche(const QString& cellule, const QString& avant, bool initial = true) {
    BilanSlot s;
    s.coche = true;
    s.cellule = cellule;
    s.avant = avant;
    s.nettoyage = Aucun;
    if (initial) {
        s.cocheInitial = true;
        s.celluleInitiale = cellule;
        s.avantInitial = avant;
    }
    return s;
}

// Checks that run before anything is written: the first failing ticked slot.
TEST(MPBilanChecks, RefusesBadQuantitiesAndTheSameCellTwice) {
    BilanSlot decoche = coche("9", "abc");
    decoche.coche = false;
    struct Case {
        const char* name;
        QList<BilanSlot> cases;
        BilanRefus::Kind kind;
        int slot;
    };
    const QList<Case> cases = {
        {"fine", {coche("3", "100"), coche("4", "0"), decoche}, BilanRefus::Aucun, -1},
        {"negative", {coche("3", "100"), coche("4", "-1")}, BilanRefus::QuantiteInvalide, 1},
        {"not a number", {coche("3", "12a")}, BilanRefus::QuantiteInvalide, 0},
        {"case and blanks", {coche("c1", "1"), coche("4", "1"), coche(" C1 ", "1")}, BilanRefus::CelluleDouble, 2},
        {"unticked twin ignored", {coche("c1", "1"), [&] { BilanSlot s = coche("C1", "1"); s.coche = false; return s; }()},
         BilanRefus::Aucun, -1},
        // Quantities are checked on every slot before the cells.
        {"quantity first", {coche("c1", "1"), coche("C1", "x")}, BilanRefus::QuantiteInvalide, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BilanRefus r = VerifierBilan(c.cases);
        EXPECT_EQ(r.kind, c.kind);
        EXPECT_EQ(r.slot, c.slot);
    }
}

TEST(MPBilanChecks, ChangeIsAReceiptANewOrEditedOrCleanedSlot) {
    BilanSlot nettoye = coche("3", "100");
    nettoye.nettoyage = "Balayage";
    BilanSlot decoche = coche("3", "100");
    decoche.coche = false;
    EXPECT_FALSE(BilanModifie({coche("3", "100"), decoche}, 0));
    EXPECT_TRUE(BilanModifie({coche("3", "100")}, 1));
    EXPECT_TRUE(BilanModifie({nettoye}, 0));
    EXPECT_TRUE(BilanModifie({coche("5", "0", false)}, 0));
    BilanSlot edite = coche("3", "100");
    edite.avant = "90";
    EXPECT_TRUE(BilanModifie({edite}, 0));
}

class MPBilanTest : public qvtest::StockDbTest {
protected:
    qint32 serieFin(qint32 serie) {
        return GetCount("SELECT COUNT(*) FROM stock_serie WHERE idstockserie = ? AND dateheurefin <> ''", {serie});
    }
    void expectTotalsRight() {
        EXPECT_EQ(GetCount("SELECT quantitemp FROM mp WHERE idmp = 5"), ComputeLedgerTotals(5).total);
    }
};

// Nothing changed and the series holds only receipts and balance entries: it
// stays current and is compacted; one consumption makes the save open a new one.
TEST_P(MPBilanTest, OpensANewSeriesOnlyWhenSomethingChanged) {
    LedgerBuilder(5).ops({{"3", 1000, "E", Day(1), 11}, {"4", 200, "E", Day(2), 12}});
    const qint32 serie = StocksSerieID(5);
    const QList<BilanSlot> tels = {coche("3", "1000"), coche("4", "200")};
    EXPECT_EQ(EnregistrerBilan(LireStock(serie), 5, Day(5), tels, 0), serie);
    EXPECT_EQ(StocksSerieID(5), serie);
    EXPECT_EQ(serieFin(serie), 0);

    LedgerBuilder(5).op({"3", -300, "S", Day(6)});
    const QList<BilanSlot> apres = {coche("3", "700"), coche("4", "200")};
    const qint32 nouvelle = *EnregistrerBilan(LireStock(serie), 5, Day(7), apres, 0);
    EXPECT_NE(nouvelle, serie);
    EXPECT_EQ(StocksSerieID(5), nouvelle);
    EXPECT_EQ(GetStringValue("SELECT dateheurefin FROM stock_serie WHERE idstockserie = ?", "", {serie}), DayText(7));
    EXPECT_EQ(GetStringValue("SELECT dateheuredebut FROM stock_serie WHERE idstockserie = ?", "", {nouvelle}), DayText(7));
    EXPECT_EQ(LedgerBuilder::Rows(nouvelle),
              (QStringList{"R 700 3 " + DayText(1) + " 11", "R 200 4 " + DayText(2) + " 12"}));
    EXPECT_EQ(GetCount("SELECT quantitemp FROM mp WHERE idmp = 5"), 900);
    expectTotalsRight();
}

// In receipt mode the save always opens a new series; a cleaned cell starts
// from zero, an unticked one is not carried, a new one starts from its count.
TEST_P(MPBilanTest, ReceiptModeCarriesTheCountedCells) {
    LedgerBuilder(5).ops({{"3", 1000, "E", Day(1), 11}, {"4", 200, "E", Day(2), 12}, {"6", 50, "E", Day(2), 13}});
    const qint32 serie = StocksSerieID(5);
    BilanSlot nettoye = coche("4", "0");
    nettoye.nettoyage = "Balayage";
    BilanSlot oublie = coche("6", "50");
    oublie.coche = false;
    const QList<BilanSlot> cases = {coche("3", "1000"), nettoye, oublie, coche("7", "30", false)};
    const qint32 nouvelle = *EnregistrerBilan(LireStock(serie), 5, Day(5), cases, 500);
    EXPECT_NE(nouvelle, serie);
    EXPECT_EQ(LedgerBuilder::Rows(nouvelle), (QStringList{"R 1000 3 " + DayText(1) + " 11", "1 0 4 " + DayText(5) + " NULL",
                                                          "R 30 7 " + DayText(5) + " NULL"}));
    // The ledger's total of all cells starts again at any cell's cleaning.
    EXPECT_EQ(GetCount("SELECT quantitemp FROM mp WHERE idmp = 5"), 30);
    EXPECT_EQ(StocksQuantite(5, "3", NoStockDate()), 1000);
    expectTotalsRight();
}

// A raw material without a series: the save opens its first one.
TEST_P(MPBilanTest, FirstSeriesOfARawMaterial) {
    const qint32 nouvelle = *EnregistrerBilan(LireStock(0), 5, Day(5), {coche("3", "0", false)}, 400);
    EXPECT_GT(nouvelle, 0);
    EXPECT_EQ(StocksSerieID(5), nouvelle);
    EXPECT_EQ(CellulesSerie(nouvelle), QStringList());
    expectTotalsRight();
}

QV_DB_TEST_SUITE(MPBilanTest);

}  // namespace
