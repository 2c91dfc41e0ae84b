// The raw-material and formula lists sent to the weighing terminal, read back
// as the exact texts the terminal receives.
#include "TerminalFixture.h"
#include "terminal/TerminalLists.h"

namespace {

using namespace Terminal;
using KorvaneData::Execute;

// A position without a batch line.
const QString Vide = "\t00\t00000.000\t0000.000\t000.000\t00.0\t000\t1";

QString vides(int n) {
    return Vide.repeated(n);
}

TEST(TerminalTexts, EDJText) {
    const struct {
        const char* edj;
        const char* text;
    } cases[] = {
        {"1,5", "001.500"},     // the workstation's decimal comma
        {"0", "000.000"},
        {"999", "999.000"},
        {"1000", "000.000"},    // above 999
        {"-2", "000.000"},      // below 0
        {"abc", "000.000"},
        {"", "000.000"},
        {"12,3456", "012.346"},
    };
    for (const auto& c : cases) EXPECT_EQ(TexteEDJ(c.edj), c.text) << c.edj;
}

TEST(TerminalTexts, SeuilEDJ) {
    EXPECT_EQ(SeuilEDJ(""), 40);
    EXPECT_EQ(SeuilEDJ("beaucoup"), 40);
    EXPECT_EQ(SeuilEDJ("250"), 250);
    EXPECT_EQ(SeuilEDJ("250,4"), 250);
}

// Numbers keep their last two digits; names lose their accents and take 15 characters.
TEST(TerminalTexts, RawMaterialLine) {
    EXPECT_EQ(LigneMP(5, "Blé"), "05\tBle            \t00\t000.000\t+\t000000.000\r\n");
    EXPECT_EQ(LigneMP(42, "Tourteau de soja décortiqué"), "42\tTourteau de soj\t00\t000.000\t+\t000000.000\r\n");
    EXPECT_EQ(NomTerminal("çà où êtes-vous"), "ca ou etes-vous");
    EXPECT_EQ(NumeroTerminal(107), "07");
}

// 107 fields: formula number modulo 50, name, 15 groups; EDJ only above the threshold.
TEST(TerminalTexts, FormulaLine) {
    const QString line = LigneFormule(57, "Vache laitière", {{5, 500}, {142, 501}, {3, 0}}, "001.500", 500);
    EXPECT_EQ(line, "07\tVache laitiere \t05\t00500.000\t0000.000\t000.000\t00.0\t000\t1"
                    "\t42\t00501.000\t0000.000\t001.500\t00.0\t000\t1"
                    "\t03\t00000.000\t0000.000\t000.000\t00.0\t000\t1" +
                        vides(12) + "\r\n");
    EXPECT_EQ(line.chopped(2).split('\t').size(), 107);

    QList<FormulaComponent> seventeen;
    for (int i = 1; i <= 17; ++i) seventeen.append({i, double(i)});
    const QStringList fields = LigneFormule(7, "", seventeen, "000.000", 40).chopped(2).split('\t');
    ASSERT_EQ(fields.size(), 107);
    EXPECT_EQ(fields[1], QString(15, ' '));
    EXPECT_EQ(fields[2 + 14 * 7], "15");  // the fifteenth component is the last sent
    EXPECT_EQ(fields[2 + 14 * 7 + 1], "00015.000");
}

class TerminalListsTest : public qvtest::TerminalTest {};

// Once a day: the list holds every raw material below 100 until DateFichierMP
// holds the day; building it writes nothing.
TEST_P(TerminalListsTest, RawMaterialListOncePerDay) {
    Execute("DELETE FROM mp");
    mp(42, "Tourteau de soja décortiqué");
    mp(5, "Blé");
    mp(100, "Prémix");
    mp(99, "Sel");
    EXPECT_EQ(option("DateFichierMP"), "010105");
    EXPECT_EQ(FichierMP("141226"), "05\tBle            \t00\t000.000\t+\t000000.000\r\n"
                                   "42\tTourteau de soj\t00\t000.000\t+\t000000.000\r\n"
                                   "99\tSel            \t00\t000.000\t+\t000000.000\r\n");
    EXPECT_EQ(option("DateFichierMP"), "010105");
    setOption("DateFichierMP", "141226");
    EXPECT_EQ(FichierMP("141226"), "");
    EXPECT_EQ(FichierMP("151226").count("\r\n"), 3);
    // The command that forces a resend puts the old date back.
    setOption("DateFichierMP", "010105");
    EXPECT_EQ(FichierMP("141226").count("\r\n"), 3);
}

// Batches above the counter, in order, each with the end of its line;
// building the list leaves the counter.
TEST_P(TerminalListsTest, FormulaListOfNewBatches) {
    plugins("EDJ=1,5\r\nSeuilEDJ=500\r\n");
    mp(5, "Blé");
    fab(3, "Ancienne");
    line(3, 5, 800);
    fab(57, "Vache laitière");
    line(57, 5, 500);
    line(57, 142, 501);
    line(57, 3, 0);
    fab(8, "Vide");
    setOption("NoDerniereFormule", "5");

    const QString first = "08\tVide           " + vides(15) + "\r\n";
    const FormulaList list = FichierFormules();
    EXPECT_EQ(list.text, first +
                             "07\tVache laitiere \t05\t00500.000\t0000.000\t000.000\t00.0\t000\t1"
                             "\t42\t00501.000\t0000.000\t001.500\t00.0\t000\t1"
                             "\t03\t00000.000\t0000.000\t000.000\t00.0\t000\t1" +
                             vides(12) + "\r\n");
    EXPECT_EQ(list.counter, "5");
    EXPECT_EQ(list.idfabs, QList<qint32>({8, 57}));
    EXPECT_EQ(list.lastBatchWithin(first.size() - 1), 0);
    EXPECT_EQ(list.lastBatchWithin(first.size()), 8);
    EXPECT_EQ(list.lastBatchWithin(list.text.size() - 1), 8);
    EXPECT_EQ(list.lastBatchWithin(list.text.size()), 57);
    EXPECT_EQ(option("NoDerniereFormule"), "5");
    setOption("NoDerniereFormule", "57");
    EXPECT_EQ(FichierFormules().text, "");
}

// A marker moves from the value its list was built from; one changed
// meanwhile (a resend forced during the transfer) stays.
TEST_P(TerminalListsTest, MarkerMovesFromTheValueItWasBuiltFrom) {
    setOption("NoDerniereFormule", "5");
    AdvanceMarker("NoDerniereFormule", "5", "57");
    EXPECT_EQ(option("NoDerniereFormule"), "57");
    setOption("NoDerniereFormule", "40");
    AdvanceMarker("NoDerniereFormule", "57", "60");
    EXPECT_EQ(option("NoDerniereFormule"), "40");
}

// Once the terminal has taken a group, the formula marker passes the batches
// taken whose line is still the one sent, and stops before the first renamed
// or given other quantities meanwhile: it goes again with the next list. A
// list unchanged moves it to its last batch; a resend forced meanwhile stays.
TEST_P(TerminalListsTest, FormulaMarkerPassesOnlyBatchesStillAsSent) {
    mp(5, "Blé");
    for (qint32 idfab : {6, 7, 8}) {
        fab(idfab, "Lot");
        line(idfab, 5, 100 * idfab);
    }
    setOption("NoDerniereFormule", "5");
    const FormulaList list = FichierFormules();
    ASSERT_EQ(list.idfabs, QList<qint32>({6, 7, 8}));
    EXPECT_EQ(AdvanceFormulaMarker(list, list.ends[0] - 1, "5"), "5");
    EXPECT_EQ(option("NoDerniereFormule"), "5");
    EXPECT_EQ(AdvanceFormulaMarker(list, list.ends[0], "5"), "6");
    EXPECT_EQ(option("NoDerniereFormule"), "6");
    Execute("UPDATE fab SET nomfab = 'Lot 7' WHERE idfab = 7");
    EXPECT_EQ(AdvanceFormulaMarker(list, list.ends[1], "6"), "6");
    EXPECT_EQ(AdvanceFormulaMarker(list, list.ends[2], "6"), "6");
    EXPECT_EQ(option("NoDerniereFormule"), "6");

    const FormulaList next = FichierFormules();
    ASSERT_EQ(next.idfabs, QList<qint32>({7, 8}));
    EXPECT_TRUE(next.text.startsWith("07\tLot 7          \t05\t00700.000\t")) << next.text.toStdString();
    EXPECT_EQ(next.text.mid(next.ends[0]), list.text.mid(list.ends[1]));
    Execute("UPDATE fab_mp SET quantitefabmp = 850 WHERE idfab = 8");
    EXPECT_EQ(AdvanceFormulaMarker(next, next.text.size(), "6"), "7");
    EXPECT_EQ(option("NoDerniereFormule"), "7");

    const FormulaList last = FichierFormules();
    ASSERT_EQ(last.idfabs, QList<qint32>({8}));
    EXPECT_TRUE(last.text.startsWith("08\tLot            \t05\t00850.000\t")) << last.text.toStdString();
    setOption("NoDerniereFormule", "2");
    EXPECT_EQ(AdvanceFormulaMarker(last, last.text.size(), "7"), "7");
    EXPECT_EQ(option("NoDerniereFormule"), "2");
    setOption("NoDerniereFormule", "7");
    EXPECT_EQ(AdvanceFormulaMarker(last, last.text.size(), "7"), "8");
    EXPECT_EQ(option("NoDerniereFormule"), "8");
}

// Without threshold the EDJ goes above 40 kg; without a counter row every batch goes every time.
TEST_P(TerminalListsTest, DefaultsWithoutSettings) {
    plugins("EDJ=2\r\n");
    fab(1, "A");
    line(1, 7, 40);
    line(1, 8, 41);
    Execute("DELETE FROM parametre WHERE nomparam = 'NoDerniereFormule'");
    const QString expected = "01\tA              \t07\t00040.000\t0000.000\t000.000\t00.0\t000\t1"
                             "\t08\t00041.000\t0000.000\t002.000\t00.0\t000\t1" +
                             vides(13) + "\r\n";
    EXPECT_EQ(FichierFormules().text, expected);
    AdvanceMarker("NoDerniereFormule", "0", "1");
    EXPECT_EQ(FichierFormules().text, expected);
}

QV_DB_TEST_SUITE(TerminalListsTest);

}  // namespace
