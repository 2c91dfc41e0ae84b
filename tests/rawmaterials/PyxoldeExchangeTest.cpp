// The production program's silo stocks against a real loopback web
// application on every engine: adjustments beyond 10 kg, the cells it no
// longer reports emptied (never a depot's), and the sending of every raw
// material; then the raw-material window's buttons.
#include "DbFixture.h"
#include "ErrorOf.h"
#include "HttpFake.h"
#include "base/Json.h"
#include "base/ErrorHandler.h"
#include "base/KvError.h"
#include "data/SiteSettings.h"
#include "data/SqlRunner.h"
#include "rawmaterials/FrmMP.h"
#include "rawmaterials/MPStocksFrame.h"
#include "rawmaterials/PyxoldeExchange.h"
#include "shell/StatusBar.h"
#include "stock/StockLedger.h"

#include <QPushButton>
#include <QTreeWidget>

using Stock::StocksChange;
using Stock::StocksQuantite;

namespace {

const QDateTime kNow(QDate(2026, 12, 14), QTime(10, 0));

class PyxoldeExchangeTest : public qvtest::DbTest {
protected:
    qvtest::HttpFake http;

    void SetUp() override {
        DbTest::SetUp();
        if (IsSkipped()) return;
        QString base = http.url();
        base.chop(1);
        KorvaneData::SetBaseOption("QuivertonWebBaseURL", base);
        KorvaneData::SetBaseOption("PyxoldeActive", "1");
        insertRow("mp", {{"idmp", 2}, {"nommp", "Orge"}, {"afficher", "1"}});
        insertRow("mp", {{"idmp", 3}, {"nommp", "Soja"}, {"afficher", "1"}});
        insertRow("depot", {{"iddepot", 1}, {"nomdepot", "Silo Nord"}, {"cellules", "D1,D2"}});
        const QDateTime before(QDate(2026, 12, 1), QTime(8, 0));
        for (const char* cell : {"12", "13", "14", "B5", "D1"}) StocksChange(2, cell, 0, 995, "E", before);
        StocksChange(2, "A3", 0, 5, "E", before);
    }

    // The operations of a raw material after the set-up ones: "cell letter quantity".
    QStringList ops(qint32 idmp) {
        QStringList out;
        KorvaneData::RecordSet rs = KorvaneData::OpenReq(
            "SELECT nocellule, lettrechangement, quantiteop FROM stock_op WHERE idstockserie = ? AND lettrechangement <> 'E' "
            "ORDER BY idstockop",
            {Stock::StocksSerieID(idmp)});
        for (; !rs.Eof(); rs.MoveNext())
            out << rs.Field("nocellule").toString() + " " + rs.Field("lettrechangement").toString() + " " + rs.Field("quantiteop").toString();
        KorvaneData::CloseRs(rs);
        return out;
    }
};

// 1005 against 995 is within 10 kg; 1006 and 984 are not. Blanks around a
// silo go; "a3" stands for A3; D1, a depot's cell, is adjusted but never
// emptied; B5, unreported, is emptied.
TEST_P(PyxoldeExchangeTest, BringsTheLedgerInLineWithTheSilos) {
    const KorvaneFunctions::JsonValue stocks = KorvaneFunctions::ParseJSON(
        R"([{"silo": " 12 ", "quantite": 1005, "date": "2026-12-14T08:30:00"},
            {"silo": "13", "quantite": 1006, "date": "2026-12-14 08:31"},
            {"silo": 14, "quantite": "984", "date": "14/12/2026 08:32"},
            {"silo": "a3", "quantite": 5, "date": "2026-12-14T08:33:00"},
            {"silo": "D1", "quantite": 0, "date": "2026-12-14T08:34:00"},
            {"silo": "N7", "quantite": 11, "date": "2026-12-14T08:35:00"}])");
    RawMaterials::PyxoldeStocksMP(2, stocks, kNow);
    EXPECT_EQ(ops(2), (QStringList{"13 A 11", "14 A -11", "D1 A -995", "N7 A 11", "B5 0 0"}));
    EXPECT_EQ(StocksQuantite(2, "14", Stock::NoStockDate()), 984);
    EXPECT_EQ(KorvaneData::GetStringValue("SELECT dateheureop FROM stock_op WHERE nocellule = 'B5' AND lettrechangement = '0'", ""),
              "202612141000");
    EXPECT_EQ(StocksQuantite(2, "B5", Stock::NoStockDate()), 0);

    // A raw material without a series: the first adjustment opens one.
    RawMaterials::PyxoldeStocksMP(3, KorvaneFunctions::ParseJSON(R"([{"silo": "9", "quantite": 50, "date": "2026-12-14T09:00"}])"), kNow);
    EXPECT_EQ(ops(3), QStringList{"9 A 50"});

    EXPECT_EQ(qvtest::ErrorOf([] { RawMaterials::DateLecture("hier"); }), KorvaneFunctions::Err::TypeMismatch);
    EXPECT_EQ(RawMaterials::DateLecture("14/12/2026 08:32:05"), QDateTime(QDate(2026, 12, 14), QTime(8, 32, 5)));
}

// A reading that differs from its cell's balance by more than a whole number
// of kg is refused as an overflow, and nothing of it is written.
TEST_P(PyxoldeExchangeTest, ReadingBeyondAWholeNumberIsRefused) {
    KorvaneFunctions::TrapErrors = false;  // the error itself, not its report
    StocksChange(2, "C9", 0, -1, "S", QDateTime(QDate(2026, 12, 1), QTime(8, 0)));
    const KorvaneFunctions::JsonValue stocks =
        KorvaneFunctions::ParseJSON(R"([{"silo": "C9", "quantite": 2147483647, "date": "2026-12-14T08:30:00"}])");
    EXPECT_EQ(qvtest::ErrorOf([&] { RawMaterials::PyxoldeStocksMP(2, stocks, kNow); }), KorvaneFunctions::Err::Overflow);
    EXPECT_EQ(ops(2), QStringList{"C9 S -1"});
    EXPECT_EQ(StocksQuantite(2, "C9", Stock::NoStockDate()), -1);
}

// A reply refused at a later reading (a date that is none, a difference beyond
// a whole number) leaves the ledger as it was: the silos adjusted before it,
// the unreported cells and the totals are one change with it.
TEST_P(PyxoldeExchangeTest, ReplyRefusedHalfwayWritesNothing) {
    KorvaneFunctions::TrapErrors = false;  // the error itself, not its report
    const struct {
        const char* last;
        qint32 error;
    } cases[] = {
        {R"({"silo": "14", "quantite": 984, "date": "hier"})", KorvaneFunctions::Err::TypeMismatch},
        {R"({"silo": "14", "quantite": -2147483647, "date": "2026-12-14T08:32:00"})", KorvaneFunctions::Err::Overflow},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.last);
        const KorvaneFunctions::JsonValue stocks = KorvaneFunctions::ParseJSON(
            QStringLiteral(R"([{"silo": "12", "quantite": 1100, "date": "2026-12-14T08:30:00"},
                               {"silo": "13", "quantite": 0, "date": "2026-12-14T08:31:00"}, %1])")
                .arg(QString::fromUtf8(c.last)));
        EXPECT_EQ(qvtest::ErrorOf([&] { RawMaterials::PyxoldeStocksMP(2, stocks, kNow); }), c.error);
        EXPECT_EQ(ops(2), QStringList());
        EXPECT_EQ(StocksQuantite(2, "12", Stock::NoStockDate()), 995);
        EXPECT_EQ(KorvaneData::GetCount("SELECT quantitemp FROM mp WHERE idmp = 2"), 5 * 995 + 5);
    }
}

// The base address: HTTPS when it names no scheme; nothing when it is empty.
TEST_P(PyxoldeExchangeTest, WebAddresses) {
    KorvaneData::SetBaseOption("QuivertonWebBaseURL", "web.example/quiverton");
    EXPECT_EQ(RawMaterials::AdresseWeb("/mp/pyxoldeenvoitout"), "https://web.example/quiverton/mp/pyxoldeenvoitout");
    KorvaneData::SetBaseOption("QuivertonWebBaseURL", "");
    EXPECT_EQ(RawMaterials::AdresseWeb("/mp/pyxoldeenvoitout"), "");
    EXPECT_EQ(RawMaterials::EnvoiMPPyxolde(), std::optional<QString>(QString()));
    EXPECT_TRUE(http.requests().isEmpty());
}

// The window's three buttons: the send and its refusal, the fetch of all raw
// materials (an entry naming no raw material skipped) and of the selected one.
TEST_P(PyxoldeExchangeTest, RawMaterialWindowButtons) {
    QWidget bar;
    auto* status = new KorvaneMain::StatusPanels(&bar);
    status->addPanel("ICON", QString(), 0, 16, false, false);
    status->addPanel("MAIN", QString(), -1, 100, true, false);
    status->addPanel("PGB", QString(), -1, 50, false, true);
    KorvaneMain::MainStatusBar() = status;
    auto* w = new FrmMP;
    ASSERT_TRUE(w->BtnEnvoiPyxolde->isEnabled());

    http.enqueue({200, R"({"success": true, "message": ""})"});
    w->BtnEnvoiPyxolde->click();
    EXPECT_EQ(status->panelText("MAIN"), QString::fromUtf8("Matières premières envoyées à Pyxolde avec succès."));
    http.enqueue({200, "{\"success\": false, \"message\": \"Pyxolde ne r\xe9pond pas\"}"});
    w->BtnEnvoiPyxolde->click();
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].title, QString::fromUtf8("Erreur d'envoi à Pyxolde"));
    EXPECT_EQ(ui->boxes[0].text, QString::fromUtf8("Pyxolde ne répond pas"));

    http.enqueue({200, R"([{"idmp": 999, "stocks": [{"silo": "1", "quantite": 500, "date": "2026-12-14T08:00"}]},
                         {"idmp": 3, "stocks": [{"silo": "4", "quantite": 40, "date": "2026-12-14T08:00"}]}])"});
    w->BtnStocksPyxolde->click();
    EXPECT_EQ(status->panelText("MAIN"), "Les stocks ont été récupérés de Pyxolde");
    EXPECT_EQ(ops(3), QStringList{"4 A 40"});
    EXPECT_EQ(KorvaneData::GetCount("SELECT COUNT(*) FROM stock_op WHERE quantiteop = 500"), 0);
    EXPECT_EQ(http.requests().last().target, "/mp/pyxolderecupstocks");
    EXPECT_EQ(http.requests().last().userAgent, "Korvane");

    http.enqueue({200, "<html>erreur</html>"});
    w->BtnStocksPyxolde->click();
    EXPECT_EQ(status->panelText("MAIN"), "Impossible de récupérer les stocks depuis Pyxolde");

    // Only the selected raw material's entry is applied.
    for (int i = 0; i < w->LstMP->topLevelItemCount(); ++i)
        if (w->LstMP->topLevelItem(i)->text(0) == "Orge") w->LstMP->setCurrentItem(w->LstMP->topLevelItem(i));
    http.enqueue({200, R"([{"idmp": 3, "stocks": [{"silo": "4", "quantite": 0, "date": "2026-12-14T08:00"}]},
                         {"idmp": 2, "stocks": [{"silo": "12", "quantite": 1100, "date": "2026-12-14T08:00"},
                                                {"silo": "13", "quantite": 995, "date": "2026-12-14T08:00"},
                                                {"silo": "14", "quantite": 995, "date": "2026-12-14T08:00"},
                                                {"silo": "A3", "quantite": 5, "date": "2026-12-14T08:00"},
                                                {"silo": "B5", "quantite": 995, "date": "2026-12-14T08:00"}]}])"});
    w->Stocks()->BtnStocksPyxoldeMP->click();
    EXPECT_EQ(ops(2), QStringList{"12 A 105"});
    EXPECT_EQ(ops(3), QStringList{"4 A 40"});
    delete w;
    KorvaneMain::MainStatusBar() = nullptr;
}

}  // namespace

QV_DB_TEST_SUITE(PyxoldeExchangeTest);
