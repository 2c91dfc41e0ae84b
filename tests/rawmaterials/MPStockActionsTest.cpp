// The stock actions of the raw-material card without their widgets: reading a
// series as the list shows it, the adjustment, the cell change and the CSV file.
#include "StockFixture.h"
#include "TempEnv.h"
#include "data/Domains.h"
#include "data/SqlRunner.h"
#include "rawmaterials/MPStockActions.h"
#include "base/AppState.h"
#include "base/Conflict.h"
#include "base/Platform.h"
#include "stock/StockLedger.h"

#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QFileInfo>
#include <QRegularExpression>

#include <functional>

namespace {

using namespace RawMaterials;
using KorvaneData::Execute;
using KorvaneData::GetCount;
using KorvaneData::GetStringValue;

QByteArray readBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

class MPStockActionsTest : public qvtest::StockDbTest {
protected:
    void SetUp() override {
        StockDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        KorvaneFunctions::DecimalSeparator = ",";
    }
};

// Typed quantities: whole kilograms, read as the clerk writes them; 0 or an
// empty field posts nothing. The first post creates the series.
TEST_P(MPStockActionsTest, Adjustment) {
    const struct {
        const char* typed;
        qint32 kg;  // 0: nothing posted
    } cases[] = {
        {"-250", -250}, {"0", 0}, {"", 0}, {" 40 ", 40}, {"1 000", 1000}, {"+5", 5},
    };
    qint32 total = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const qint32 before = GetCount("SELECT COUNT(*) FROM stock_op");
        const qint32 id = PosterAjustement(5, "3", QString::fromUtf8(c.typed));
        EXPECT_EQ(GetCount("SELECT COUNT(*) FROM stock_op"), before + (c.kg ? 1 : 0));
        if (!c.kg) {
            EXPECT_EQ(id, 0);
            continue;
        }
        total += c.kg;
        EXPECT_EQ(GetCount("SELECT quantiteop FROM stock_op WHERE idstockop = ?", {id}), c.kg);
        EXPECT_EQ(GetStringValue("SELECT lettrechangement FROM stock_op WHERE idstockop = ?", "?", {id}), "A");
        EXPECT_EQ(GetStringValue("SELECT nocellule FROM stock_op WHERE idstockop = ?", "?", {id}), "3");
        EXPECT_EQ(GetStringValue("SELECT dateheureop FROM stock_op WHERE idstockop = ?", "?", {id}), "202612141000");
        EXPECT_TRUE(KorvaneData::ListFromReq("SELECT idstockentree FROM stock_op WHERE idstockop = ?", {id})[0].isNull());
        EXPECT_EQ(GetCount("SELECT quantitemp FROM mp WHERE idmp = 5"), total);
    }
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM stock_serie WHERE idmp = 5"), 1);
    EXPECT_NE(Stock::StocksSerieID(5), 0);
    EXPECT_EQ(PosterAjustement(0, "", "100"), 0);
}

// A figure no operation holds was an overflow reported as a program fault:
// it is refused as the operation's quantity, nothing posted.
// What is no whole number posted nothing without a word ("12kg", "abc") or
// was rounded to another number ("12,6" posted 13): refused as well.
TEST_P(MPStockActionsTest, AdjustmentBeyondAnOperationIsRefused) {
    for (const QString& typed : {QStringLiteral("99999999999999"), QStringLiteral("-99999999999999"), QString(300, QLatin1Char('9')),
                                 QStringLiteral("12,6"), QStringLiteral("2,5"), QStringLiteral("-0,5"), QStringLiteral("12.6"),
                                 QStringLiteral("abc"), QStringLiteral("12kg"), QStringLiteral("NaN"), QStringLiteral(",")}) {
        // Raised as the refusal itself: the window's trap shows it as information.
        EXPECT_THROW(PosterAjustement(5, "3", typed), KorvaneData::ValueRefused) << typed.left(20).toStdString();
        EXPECT_EQ(GetCount("SELECT COUNT(*) FROM stock_op"), 0);
    }
}

// The operations as the list shows them: names of the letters, grouped signed
// quantities, " " for no receipt and no batch, the batch line that used it.
TEST_P(MPStockActionsTest, OperationsOfTheSeries) {
    using Stock::StocksChange;
    const qint32 e = StocksChange(5, "3", 7, 1250, "E", QDateTime(QDate(2026, 12, 14), QTime(9, 30)));
    const qint32 s = StocksChange(5, "3", 0, -1000000, "S", QDateTime(QDate(2026, 12, 15), QTime(6, 5)));
    const qint32 a = StocksChange(5, "", 0, -250, "A", QDateTime(QDate(2026, 12, 14), QTime(10, 0)));
    insertRow("fab_mp", {{"idfab", 42}, {"idmp", 5}, {"idstockop", s}});
    const qint32 serie = Stock::StocksSerieID(5);
    const QList<StockOpLigne> expected = {
        {e, "Entrée", QString("1\u00A0250"), "3", "7", " ", "14/12/26 09:30"},
        {a, "Ajustement", "-250", "", " ", " ", "14/12/26 10:00"},
        {s, "Sortie fab", QString("-1\u00A0000\u00A0000"), "3", " ", "42", "15/12/26 06:05"},
    };
    EXPECT_EQ(LireOperationsStock(serie), expected);
    EXPECT_TRUE(LireOperationsStock(0).isEmpty());
}

// A series read a page at a time gives the same rows in the same order as
// the whole of it, operations of the same minute across a page's end
// included; one statement a page, whatever the length of the series.
TEST_P(MPStockActionsTest, OperationsPageByPage) {
    using Stock::StocksChange;
    // Seven operations, three of them at 09:00 and two at 09:05, posted out of date order.
    const QTime at[] = {QTime(9, 5), QTime(9, 0), QTime(8, 0), QTime(9, 0), QTime(9, 5), QTime(9, 0), QTime(10, 0)};
    for (int i = 0; i < 7; ++i) StocksChange(5, QString::number(i), 0, 10 + i, "E", QDateTime(QDate(2026, 12, 14), at[i]));
    const qint32 serie = Stock::StocksSerieID(5);
    const QList<StockOpLigne> whole = LireOperationsStock(serie);
    ASSERT_EQ(whole.size(), 7);
    for (int size : {1, 2, 3, 7, 50}) {
        SCOPED_TRACE(size);
        QList<StockOpLigne> paged;
        std::optional<StockOpCle> after;
        int pages = 0;
        for (;;) {
            const qint64 before = KorvaneData::StatementCount;
            const StockOpsPage page = LireOperationsStockPage(serie, size, after);
            EXPECT_EQ(KorvaneData::StatementCount - before, 1);
            EXPECT_LE(page.lignes.size(), size);
            paged << page.lignes;
            ++pages;
            if (!page.suite) break;
            after = page.derniere;
            ASSERT_LT(pages, 10);
        }
        EXPECT_EQ(paged, whole);
        EXPECT_EQ(pages, (7 + size - 1) / size);
    }
    EXPECT_TRUE(LireOperationsStockPage(0, 10).lignes.isEmpty());
}

// Read backwards from a row, a page at a time, the series gives the rows
// before it in the list's order, operations of the same minute across a
// page's start included: a list that let its first rows go reads them again.
TEST_P(MPStockActionsTest, OperationsPageByPageBackwards) {
    using Stock::StocksChange;
    const QTime at[] = {QTime(9, 5), QTime(9, 0), QTime(8, 0), QTime(9, 0), QTime(9, 5), QTime(9, 0), QTime(10, 0)};
    for (int i = 0; i < 7; ++i) StocksChange(5, QString::number(i), 0, 10 + i, "E", QDateTime(QDate(2026, 12, 14), at[i]));
    const qint32 serie = Stock::StocksSerieID(5);
    const QList<StockOpLigne> whole = LireOperationsStock(serie);
    ASSERT_EQ(whole.size(), 7);
    const StockOpsPage all = LireOperationsStockPage(serie, 7);
    ASSERT_EQ(all.cles.size(), 7);
    for (int size : {1, 2, 3, 7, 50}) {
        SCOPED_TRACE(size);
        QList<StockOpLigne> paged{whole.last()};
        StockOpCle before = all.cles.last();
        for (int pages = 0;; ++pages) {
            ASSERT_LT(pages, 10);
            const qint64 sent = KorvaneData::StatementCount;
            const StockOpsPage page = LireOperationsStockPageAvant(serie, size, before);
            EXPECT_EQ(KorvaneData::StatementCount - sent, 1);
            EXPECT_LE(page.lignes.size(), size);
            paged = page.lignes + paged;
            if (!page.suite) break;
            before = page.premiere;
        }
        EXPECT_EQ(paged, whole);
    }
}

// The cell of an operation: up to 20 characters, stored as typed (quotes too).
TEST_P(MPStockActionsTest, CellChange) {
    EXPECT_TRUE(CelluleValide(""));
    EXPECT_TRUE(CelluleValide(QString(20, QChar(u'é'))));
    EXPECT_FALSE(CelluleValide(QString(21, 'x')));
    const qint32 id = Stock::StocksChange(5, "3", 0, 100, "E", Now);
    const qint32 serie = Stock::StocksSerieID(5);
    // A cell's running sum is its ledger's: the move left the sums of the old cell and the new one as they were.
    auto cellSum = [&](const QString& cell) {
        return KorvaneData::GetCount("SELECT COALESCE(SUM(quantitecumul), 0) FROM stock_cumul_cellule WHERE idstockserie = ? AND nocellule = ?",
                                     {serie, cell});
    };
    QString before = "3";
    for (const QString& cell : {QString("Silo d'en haut"), QString(20, 'x'), QString()}) {
        ChangerCelluleOperation(id, cell, before);
        EXPECT_EQ(GetStringValue("SELECT nocellule FROM stock_op WHERE idstockop = ?", "?", {id}), cell);
        if (!before.isEmpty()) {
            EXPECT_EQ(cellSum(before), 0) << before.toStdString();
        }
        if (!cell.isEmpty()) {
            EXPECT_EQ(cellSum(cell), 100) << cell.toStdString();
        }
        before = cell;
    }
    // Shown in another cell than it now is, or deleted: nothing written.
    EXPECT_THROW(ChangerCelluleOperation(id, "C9", QString("3")), KorvaneFunctions::Refusal);
    EXPECT_EQ(GetStringValue("SELECT nocellule FROM stock_op WHERE idstockop = ?", "?", {id}), "");
    EXPECT_THROW(ChangerCelluleOperation(id + 1000, "C9", QString("3")), KorvaneFunctions::Refusal);
}

// The series' file, written from the engine's values, is byte for byte the
// file of the same operations as the list reads them: every kind of row
// (names, signs, thousands, the extremes of a whole number, cells in the code
// page, no receipt, receipt 0, no batch, a letter without a name, dates that
// are none or are a day only) and, on SQLite, values stored with another type.
TEST_P(MPStockActionsTest, SeriesFileIsTheListsRows) {
    using Stock::StocksChange;
    StocksChange(5, "3", 7, 1250, "E", QDateTime(QDate(2026, 12, 14), QTime(9, 30)));
    const qint32 s = StocksChange(5, "Trémie é", 0, -1000000, "S", QDateTime(QDate(2026, 12, 15), QTime(6, 5)));
    StocksChange(5, "", 0, -250, "A", QDateTime(QDate(2026, 12, 14), QTime(10, 0)));
    StocksChange(5, "$", 0, 0, "0", QDateTime(QDate(2026, 12, 15), QTime(23, 59)));
    insertRow("fab_mp", {{"idfab", 42}, {"idmp", 5}, {"idstockop", s}});
    const qint32 serie = Stock::StocksSerieID(5);
    // Rows no window writes, put in as a site's older program or a hand may have.
    QSqlQuery q(secondConnection());
    const struct {
        QVariant entree;
        qint64 quantite;
        const char *cellule, *lettre, *date;
    } odd[] = {
        {0, 2147483647, "12", "Z", "20261214"},
        {QVariant(), -2147483647 - 1, "", "E", ""},
        {12, 5, "x", "S", "202613400000"},
        {3, -7, "4", "M", "2026121608"},
        {QVariant(), 999, "5", "R", "2026121608aa"},
        {QVariant(), 1000, "6", "6", "009912010000"},
    };
    for (const auto& o : odd) {
        ASSERT_TRUE(q.prepare("INSERT INTO stock_op (idstockserie, idstockentree, quantiteop, nocellule, lettrechangement, dateheureop) "
                              "VALUES (?, ?, ?, ?, ?, ?)"));
        for (const QVariant& v : {QVariant(serie), o.entree, QVariant(o.quantite), QVariant(QString::fromUtf8(o.cellule)),
                                  QVariant(QString::fromUtf8(o.lettre)), QVariant(QString::fromUtf8(o.date))})
            q.addBindValue(v);
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    }
    if (kind() == qvtest::DbKind::SQLite) {
        // SQLite keeps what no whole number is as it came.
        ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO stock_op (idstockserie, idstockentree, quantiteop, nocellule, lettrechangement, "
                                          "dateheureop) VALUES (%1, 'x7', 12.5, 8, 'E', 202612170800)")
                               .arg(serie)));
    }
    q.finish();
    const QList<StockOpLigne> lignes = LireOperationsStock(serie);
    ASSERT_EQ(lignes.size(), kind() == qvtest::DbKind::SQLite ? 11 : 10);
    const QByteArray listed = readBytes(EcrireStocksCSV("MAÏS", lignes));
    const QByteArray written = readBytes(EcrireStocksSerieCSV("MAÏS", serie));
    EXPECT_EQ(written, listed);
    // In the file's code page, with its line ends.
    EXPECT_TRUE(written.contains("Entr\xE9" "e;1250;3;7; ;14/12/26 09:30\r\n")) << written.toStdString();
    EXPECT_TRUE(written.contains(";Sortie fab;-1000000;Tr\xE9mie \xE9; ;42;15/12/26 06:05\r\n")) << written.toStdString();
    EXPECT_EQ(written.count("\r\n"), lignes.size() + 1);
}

// The series' operations in date order are read from one index alone, with
// no sort: the export and the list's pages (SQLite's plans of the statements
// sent; the busiest series holds a hundred thousand).
TEST_P(MPStockActionsTest, SeriesReadInDateOrderFromTheIndexAlone) {
    if (kind() != qvtest::DbKind::SQLite) GTEST_SKIP() << "plans read from SQLite";
    using Stock::StocksChange;
    const qint32 op = StocksChange(5, "3", 7, 1250, "E", QDateTime(QDate(2026, 12, 14), QTime(9, 30)));
    StocksChange(5, "4", 0, -250, "S", QDateTime(QDate(2026, 12, 15), QTime(6, 5)));
    const qint32 serie = Stock::StocksSerieID(5);
    const StockOpCle cle{"202612140930", op};
    const struct {
        const char* what;
        std::function<void()> read;
    } cases[] = {
        {"the export", [&] { EcrireStocksSerieCSV("MAÏS", serie); }},
        {"the first page", [&] { LireOperationsStockPage(serie, 50, std::nullopt); }},
        {"the page after", [&] { LireOperationsStockPage(serie, 50, cle); }},
        {"the page before", [&] { LireOperationsStockPageAvant(serie, 50, cle); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QStringList sent = qvtest::StatementsLogged(c.read).filter("FROM stock_op");
        ASSERT_EQ(sent.size(), 1) << qPrintable(sent.join(QLatin1Char(10)));
        const QString plan = qvtest::SqlitePlan(sent[0]);
        EXPECT_TRUE(plan.contains(QRegularExpression("SEARCH stock_op USING COVERING INDEX \\w+ \\(idstockserie=\\?")) &&
                    plan.contains(QRegularExpression("SEARCH fab_mp USING COVERING INDEX \\w+ \\(idstockop=\\?\\)")) &&
                    !plan.contains("TEMP B-TREE"))
            << qPrintable(plan);
    }
}

QV_DB_TEST_SUITE(MPStockActionsTest);

// ---- The CSV file (no database) ---------------------------------------------

// Byte for byte: header, non-breaking spaces out of the quantity, CR LF,
// Windows-1252, fields as displayed; an older file is replaced.
TEST(MPStocksCSV, GoldenFile) {
    qvtest::TempEnv env;
    const QList<StockOpLigne> lignes = {
        {12, "Entrée", QString("1\u00A0250"), "3", "7", " ", "14/12/26 09:30"},
        {13, "Ajustement", "-250", "", " ", " ", "14/12/26 10:00"},
        {14, "Sortie fab", QString("-1\u00A0000\u00A0000"), "Trémie é", "0", "42", "15/12/26 06:05"},
        {15, "Vidange", "0", "3", " ", " ", "15/12/26 07:00"},
    };
    const QString expectedPath = KorvaneFunctions::DataPath + "Export/stocks Blé tendre.csv";
    qvtest::TempEnv::writeFile(expectedPath, QByteArray(5000, 'x'));
    const QString path = EcrireStocksCSV("Blé tendre", lignes);
    EXPECT_EQ(path, expectedPath);
    EXPECT_EQ(readBytes(path), readBytes(QV_SOURCE_DIR "/tests/rawmaterials/fixtures/stocks-ble-tendre.csv"));
}

TEST(MPStocksCSV, EmptySeriesGivesTheHeaderOnly) {
    qvtest::TempEnv env;
    const QString path = EcrireStocksCSV("MAÏS", {});
    EXPECT_EQ(readBytes(path), QByteArray("ID;Op\xE9ration;Quantit\xE9;N\xB0 cellule;N\xB0 entr\xE9" "e;N\xB0 fab;Date/heure\r\n"));
}

// A name can neither leave Export/ nor make a name the system refuses.
TEST(MPStocksCSV, NameStaysInsideTheExportFolder) {
    qvtest::TempEnv env;
    const QString exportDir = QDir::cleanPath(KorvaneFunctions::DataPath + "Export");
    const struct {
        const char* name;
        const char* file;
    } cases[] = {
        {"../../evil", "stocks .._.._evil.csv"},
        {"a/b", "stocks a_b.csv"},
        {"..", "stocks ...csv"},
        {"..\\..\\x", "stocks .._.._x.csv"},
        {"/etc/passwd", "stocks _etc_passwd.csv"},
        {"tab\tline\nend", "stocks tab_line_end.csv"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = EcrireStocksCSV(QString::fromUtf8(c.name), {});
        const QFileInfo info(path);
        EXPECT_EQ(QDir::cleanPath(info.absolutePath()), exportDir);
        EXPECT_EQ(info.fileName(), QString::fromUtf8(c.file));
        EXPECT_TRUE(info.exists());
    }
    // Nothing was written beside the export folder or above it.
    EXPECT_EQ(QDir(KorvaneFunctions::DataPath).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"Export"});
    EXPECT_FALSE(QFileInfo::exists(env.root() + "evil.csv"));
}

}  // namespace
