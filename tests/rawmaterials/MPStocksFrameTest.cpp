// The stock frame of the raw-material window, offscreen in a small host that
// records what the frame asks of the window.
#include "FakeServices.h"
#include "FakeShell.h"
#include "StockFixture.h"
#include "data/SqlRunner.h"
#include "data/Transaction.h"
#include "rawmaterials/FrmMPHost.h"
#include "rawmaterials/MPStocksFrame.h"
#include "base/AppState.h"
#include "base/Compat.h"
#include "shell/ListUtils.h"
#include "base/Platform.h"
#include "stock/StockLedger.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QToolButton>
#include <QTreeWidget>

namespace {

using KorvaneData::GetCount;
using KorvaneData::GetStringValue;

class FakeHost : public FrmMPHost {
public:
    qint32 idmp = 5;
    QString nom = "MAÏS";
    QStringList calls;
    QPushButton* defaultButton = nullptr;
    MPStocksFrame* frame = nullptr;

    qint32 IDMPCourant() const override { return idmp; }
    QString NomMPCourant() const override { return nom; }
    void ListerMP() override { calls << "ListerMP"; }
    void AfficherMP() override {
        calls << "AfficherMP";
        const QVariantList serie = KorvaneData::ListFromReq("SELECT idstockserie FROM mp WHERE idmp = ?", {idmp});
        frame->AfficherStocks(serie.value(0));
    }
    void RafraichirMP() override { calls << "RafraichirMP"; }
    void SetDefaultButton(QPushButton* button) override { defaultButton = button; }
    QPushButton* DefaultButton() const override { return defaultButton; }
};

void click(QWidget* w, QPoint at) {
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

QRect scrollPart(QScrollBar* bar, QStyle::SubControl part) {
    QStyleOptionSlider opt;
    opt.initFrom(bar);
    opt.orientation = bar->orientation();
    opt.minimum = bar->minimum();
    opt.maximum = bar->maximum();
    opt.sliderPosition = bar->sliderPosition();
    opt.sliderValue = bar->value();
    opt.singleStep = bar->singleStep();
    opt.pageStep = bar->pageStep();
    opt.upsideDown = bar->invertedAppearance();
    return bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, part, bar);
}

class MPStocksFrameTest : public qvtest::StockDbTest {
protected:
    void SetUp() override {
        StockDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        shell->realStarts = true;
        KorvaneFunctions::DecimalSeparator = ",";
        addMPSansSerie(6, "ORGE");

        window = std::make_unique<QWidget>();
        window->resize(460, 300);
        auto* group = new QGroupBox("Opérations depuis le dernier arrivage", window.get());
        group->setObjectName("FrameStocks");
        group->setGeometry(5, 5, 450, 290);
        frame = new MPStocksFrame(host, group);
        host.frame = frame;
        other = new QLineEdit(window.get());
        other->move(0, 0);
        other->lower();
        window->show();
        window->activateWindow();
        QApplication::setActiveWindow(window.get());
        QApplication::processEvents();
    }
    void TearDown() override {
        window.reset();
        StockDbTest::TearDown();
    }
    // Three operations of raw material 5 in cells 3, 7 and 9, shown in the frame.
    void showThreeOperations() {
        Stock::StocksChange(5, "3", 0, 1000, "E", Now.addSecs(-300));
        Stock::StocksChange(5, "7", 0, 500, "E", Now.addSecs(-200));
        Stock::StocksChange(5, "9", 0, -40, "S", Now.addSecs(-100));
        host.AfficherMP();
        host.calls.clear();
    }
    void focus(QWidget* w) {
        w->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
    }

    FakeHost host;
    std::unique_ptr<QWidget> window;
    MPStocksFrame* frame = nullptr;
    QLineEdit* other = nullptr;
    // Records the files opened; programs really start.
    qvtest::ScopedFakeShell shell{qvtest::ScopedFakeShell::Waits::Real};
};

// Every control of the frame carries its name; the list shows its rows keyed
// "Op" + number with the number as tag, and the series in the list's tag.
TEST_P(MPStocksFrameTest, StockViewRows) {
    for (const char* name : {"PctStocks", "LstStocks", "TxtAjust", "VScrollAjust", "BtnAjust", "CmbChangerCellule",
                             "BtnChangerCellule", "BtnBilanStocks", "BtnStocksCSV", "BtnStocksPyxoldeMP"})
        EXPECT_NE(window->findChild<QWidget*>(name), nullptr) << name;
    EXPECT_EQ(frame->TxtAjust->text(), "0");
    EXPECT_EQ(frame->LstStocks->property("Tag").toString(), "0");
    showThreeOperations();
    const QTreeWidget* list = frame->LstStocks;
    ASSERT_EQ(list->topLevelItemCount(), 3);
    EXPECT_EQ(list->property("Tag").toString(), QString::number(Stock::StocksSerieID(5)));
    const qint32 first = GetCount("SELECT MIN(idstockop) FROM stock_op");
    const QTreeWidgetItem* row = list->topLevelItem(0);
    EXPECT_EQ(row->data(0, KorvaneMain::KeyRole).toString(), "Op" + QString::number(first));
    EXPECT_EQ(row->data(0, KorvaneMain::TagRole).toInt(), first);
    EXPECT_EQ(QStringList({row->text(0), row->text(1), row->text(2), row->text(3), row->text(4), row->text(5)}),
              QStringList({"Entrée", QString("1\u00A0000"), "3", "0", " ", "14/12/26 09:55"}));
    // After a display the cell combo shows the oldest operation's cell.
    EXPECT_EQ(frame->CmbChangerCellule->currentText(), "3");

    // A raw material without series: empty list, tag "0", the combo keeps its text.
    frame->AfficherStocks(QVariant());
    EXPECT_EQ(list->topLevelItemCount(), 0);
    EXPECT_EQ(list->property("Tag").toString(), "0");
    EXPECT_EQ(frame->CmbChangerCellule->currentText(), "3");
}

// The cell list comes from the current series of every raw material.
TEST_P(MPStocksFrameTest, CellsOfAllCurrentSeries) {
    Stock::StocksChange(5, "B2", 0, 10, "E", Now);
    Stock::StocksChange(6, "A1", 0, 10, "E", Now);
    frame->ChargerCellules();
    QStringList items;
    for (int i = 0; i < frame->CmbChangerCellule->count(); ++i) items << frame->CmbChangerCellule->itemText(i);
    EXPECT_EQ(items, QStringList({"A1", "B2"}));
}

// A click on an operation puts its cell into the combo.
TEST_P(MPStocksFrameTest, CellClickFillsTheCombo) {
    showThreeOperations();
    QTreeWidget* list = frame->LstStocks;
    QTreeWidgetItem* second = list->topLevelItem(1);
    click(list->viewport(), list->visualItemRect(second).center());
    EXPECT_EQ(list->currentItem(), second);
    EXPECT_EQ(frame->CmbChangerCellule->currentText(), "7");
    // Clicking the same row again after typing gives its cell back.
    frame->CmbChangerCellule->setEditText("autre");
    click(list->viewport(), list->visualItemRect(second).center());
    EXPECT_EQ(frame->CmbChangerCellule->currentText(), "7");
}

// The spinner: the top arrow raises by 100, the bottom one lowers; every
// change shows in the field.
TEST_P(MPStocksFrameTest, SpinnerArrows) {
    QScrollBar* bar = frame->VScrollAjust;
    const QRect up = scrollPart(bar, QStyle::SC_ScrollBarSubLine);
    const QRect down = scrollPart(bar, QStyle::SC_ScrollBarAddLine);
    ASSERT_FALSE(up.isEmpty());
    for (int i = 0; i < 3; ++i) click(bar, up.center());
    EXPECT_EQ(frame->TxtAjust->text(), "300");
    EXPECT_EQ(frame->VScrollAjustValue(), 300);
    click(bar, down.center());
    EXPECT_EQ(frame->TxtAjust->text(), "200");
    // Ends of the range: +32000 at the top, -32000 at the bottom.
    frame->SetVScrollAjustValue(32000);
    click(bar, up.center());
    EXPECT_EQ(frame->TxtAjust->text(), "32000");
    frame->SetVScrollAjustValue(-40000);
    EXPECT_EQ(frame->TxtAjust->text(), "-32000");
}

// Leaving the field: a whole number in range moves the spinner, anything else
// (a fraction too, once rounded) leaves it; the field's default button comes
// and goes with the focus.
TEST_P(MPStocksFrameTest, LeavingTheQuantityField) {
    frame->SetVScrollAjustValue(300);
    const struct {
        const char* typed;
        int spinner;
        const char* shown;
    } cases[] = {
        {"40000", 300, "40000"}, {"abc", 300, "abc"}, {"12,6", 300, "12,6"}, {"13", 13, "13"}, {"-32000", -32000, "-32000"}, {"", -32000, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        focus(frame->TxtAjust);
        EXPECT_EQ(host.defaultButton, frame->BtnAjust);
        frame->TxtAjust->setText(QString::fromUtf8(c.typed));
        focus(other);
        EXPECT_EQ(frame->VScrollAjustValue(), c.spinner);
        EXPECT_EQ(frame->TxtAjust->text(), QString::fromUtf8(c.shown));
        EXPECT_EQ(host.defaultButton, nullptr);
    }
    focus(frame->CmbChangerCellule);
    EXPECT_EQ(host.defaultButton, frame->BtnChangerCellule);
    focus(other);
    EXPECT_EQ(host.defaultButton, nullptr);
}

// OK posts into the selected operation's cell, sets the field back to "0"
// and has the window list and show again; 0 or no number posts nothing.
TEST_P(MPStocksFrameTest, AdjustmentThroughTheHost) {
    showThreeOperations();
    frame->LstStocks->setCurrentItem(frame->LstStocks->topLevelItem(1));
    frame->TxtAjust->setText("13");
    frame->BtnAjust->click();
    EXPECT_EQ(host.calls, QStringList({"ListerMP", "AfficherMP"}));
    EXPECT_EQ(frame->TxtAjust->text(), "0");
    const qint32 last = GetCount("SELECT MAX(idstockop) FROM stock_op");
    EXPECT_EQ(GetCount("SELECT quantiteop FROM stock_op WHERE idstockop = ?", {last}), 13);
    EXPECT_EQ(GetStringValue("SELECT nocellule FROM stock_op WHERE idstockop = ?", "", {last}), "7");
    EXPECT_EQ(GetStringValue("SELECT lettrechangement FROM stock_op WHERE idstockop = ?", "", {last}), "A");
    EXPECT_EQ(GetCount("SELECT quantitemp FROM mp WHERE idmp = 5"), 1000 + 500 - 40 + 13);

    host.calls.clear();
    // 0 posts nothing; what is no whole number is said (it was dropped, or rounded) and kept.
    for (const char* typed : {"0", "abc", "0,2", "12,6"}) {
        ui->boxes.clear();
        frame->TxtAjust->setText(typed);
        frame->BtnAjust->click();
        EXPECT_EQ(frame->TxtAjust->text(), typed);
        EXPECT_EQ(ui->boxes.size(), QByteArray(typed) == "0" ? 0 : 1) << typed;
    }
    EXPECT_TRUE(host.calls.isEmpty());

    // A raw material without series, nothing selected: a series is created and
    // the operation goes into the empty cell.
    host.idmp = 6;
    frame->AfficherStocks(QVariant());
    frame->TxtAjust->setText("-250");
    frame->BtnAjust->click();
    EXPECT_EQ(host.calls, QStringList({"ListerMP", "AfficherMP"}));
    EXPECT_NE(Stock::StocksSerieID(6), 0);
    EXPECT_EQ(GetCount("SELECT quantitemp FROM mp WHERE idmp = 6"), -250);
    EXPECT_EQ(GetStringValue("SELECT nocellule FROM stock_op WHERE idstockop = (SELECT MAX(idstockop) FROM stock_op)", "?"), "");
}

// The cell change: 21 characters refused, 20 accepted; an empty list refused.
TEST_P(MPStocksFrameTest, CellChange) {
    frame->BtnChangerCellule->click();
    EXPECT_EQ(ui->beeps, 1);
    EXPECT_TRUE(host.calls.isEmpty());

    showThreeOperations();
    QTreeWidgetItem* row = frame->LstStocks->topLevelItem(1);
    frame->LstStocks->setCurrentItem(row);
    const qint32 id = row->data(0, KorvaneMain::TagRole).toInt();
    frame->CmbChangerCellule->setEditText(QString(21, 'x'));
    frame->BtnChangerCellule->click();
    EXPECT_EQ(ui->beeps, 2);
    EXPECT_TRUE(host.calls.isEmpty());
    EXPECT_EQ(GetStringValue("SELECT nocellule FROM stock_op WHERE idstockop = ?", "", {id}), "7");

    const QString twenty = "Cellule d'à côté 20c";
    ASSERT_EQ(twenty.size(), 20);
    frame->CmbChangerCellule->setEditText(twenty);
    frame->BtnChangerCellule->click();
    EXPECT_EQ(host.calls, QStringList({"AfficherMP"}));
    EXPECT_EQ(GetStringValue("SELECT nocellule FROM stock_op WHERE idstockop = ?", "", {id}), twenty);
}

// The balance dialog cancelled: the window is not refreshed. A series over
// more cells than the dialog holds is refused with its message before the
// dialog shows.
TEST_P(MPStocksFrameTest, BalanceDialogCancelledOrRefused) {
    showThreeOperations();
    ui->dialogs.push_back([](QDialog& d) { d.findChild<QPushButton*>("BtnAnnuler")->click(); });
    frame->BtnBilanStocks->click();
    EXPECT_EQ(ui->dialogTitles, QStringList{"Bilan des stocks de MAÏS"});
    EXPECT_TRUE(ui->boxes.isEmpty());
    EXPECT_TRUE(host.calls.isEmpty());

    for (const char* cell : {"11", "12", "13", "14", "15", "16"})
        Stock::StocksChange(5, cell, 0, 10, "E", Now.addSecs(-50));
    frame->BtnBilanStocks->click();
    EXPECT_EQ(ui->dialogTitles.size(), 1);
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].title, "Bilan des stocks");
    EXPECT_EQ(ui->boxes[0].text, "Vous ne pouvez pas répartir les stocks sur plus de 8 cellules.");
    EXPECT_TRUE(host.calls.isEmpty());
}

// The program's own dialog behind the button: a counted cell saved opens a new
// series and the window is refreshed.
TEST_P(MPStocksFrameTest, BalanceDialogOfTheProgram) {
    showThreeOperations();
    const qint32 serie = Stock::StocksSerieID(5);
    ui->dialogs.push_back([](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Bilan des stocks de MAÏS");
        auto* avant = d.findChild<QLineEdit*>("TxtAvant(0)");
        ASSERT_NE(avant, nullptr);
        avant->setText("900");
        // Cell 9 stands at -40 kg: a negative count is refused, so it is counted empty.
        d.findChild<QLineEdit*>("TxtAvant(2)")->setText("0");
        d.findChild<QPushButton*>("BtnEnregistrer")->click();
    });
    frame->BtnBilanStocks->click();
    EXPECT_EQ(ui->dialogTitles, QStringList{"Bilan des stocks de MAÏS"});
    EXPECT_TRUE(ui->boxes.isEmpty());
    EXPECT_NE(Stock::StocksSerieID(5), serie);
    EXPECT_EQ(host.calls, QStringList{"RafraichirMP"});
}

// The export writes the listed rows under the raw material's name and opens
// the file at once: the click holds no fixed wait.
TEST_P(MPStocksFrameTest, CsvExportOpensTheFile) {
    showThreeOperations();
    host.nom = "Maïs/../grain";
    auto recorded = std::make_unique<qvtest::WaitsRecorded>(Now);
    const qvtest::WaitsRecorded& clock = *recorded;
    qvtest::ScopedClock waits(std::move(recorded));
    frame->BtnStocksCSV->click();
    EXPECT_EQ(clock.waited, 0);
    const QString path = KorvaneFunctions::DataPath + "Export/stocks Maïs_.._grain.csv";
    EXPECT_EQ(shell->opened, QStringList({path}));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    ASSERT_EQ(lines.size(), 5);  // header, three rows, nothing after the last CR LF
    EXPECT_TRUE(lines[1].endsWith(";Entr\xE9" "e;1000;3;0; ;14/12/26 09:55\r"));
}

// A long series: the window reads one page of it in one statement, not the
// series; scrolling to the list's end reads the next page, and the export
// still writes every operation of the series.
TEST_P(MPStocksFrameTest, LongSeriesReadAsShown) {
    const int n = MPStocksFrame::PageOperations * 2 + 50;
    {
        KorvaneData::Transaction t;
        for (int i = 0; i < n; ++i)
            Stock::StocksChange(5, "3", 0, 1, "E", Now.addSecs(-60 * (n - i / 2)));  // two a minute
        t.Commit();
    }
    const qint64 before = KorvaneData::StatementCount;
    host.AfficherMP();
    EXPECT_LE(KorvaneData::StatementCount - before, 2);  // the host's series number, one page
    QTreeWidget* list = frame->LstStocks;
    ASSERT_EQ(list->topLevelItemCount(), MPStocksFrame::PageOperations);
    EXPECT_EQ(list->currentItem(), list->topLevelItem(0));

    const auto toTheEnd = [list] {
        QApplication::processEvents();
        list->scrollToBottom();
        QApplication::processEvents();
    };
    toTheEnd();
    EXPECT_EQ(list->topLevelItemCount(), MPStocksFrame::PageOperations * 2);
    toTheEnd();
    toTheEnd();
    ASSERT_EQ(list->topLevelItemCount(), n);
    const QVariantList ids = KorvaneData::ListFromReq("SELECT idstockop FROM stock_op ORDER BY dateheureop, idstockop");
    ASSERT_EQ(ids.size(), n);
    for (int i = 0; i < n; ++i) ASSERT_EQ(list->topLevelItem(i)->data(0, KorvaneMain::TagRole).toInt(), ids[i].toInt()) << i;

    // The export reads the operations' names, then the series in one
    // statement as it writes it; the list stays as shown.
    host.AfficherMP();
    ASSERT_EQ(list->topLevelItemCount(), MPStocksFrame::PageOperations);
    const qint64 sent = KorvaneData::StatementCount;
    frame->BtnStocksCSV->click();
    EXPECT_EQ(KorvaneData::StatementCount - sent, 2);
    EXPECT_EQ(list->topLevelItemCount(), MPStocksFrame::PageOperations);
    QFile f(KorvaneFunctions::DataPath + "Export/stocks MAÏS.csv");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    ASSERT_EQ(lines.size(), n + 2);  // header, the operations, nothing after the last CR LF
    for (int i = 0; i < n; ++i) {
        ASSERT_EQ(lines[i + 1].split(';').value(0).toInt(), ids[i].toInt()) << i;
        ASSERT_EQ(KorvaneFunctions::Codec::FromAnsi(lines[i + 1].split(';').value(1)), "Entrée") << i;
    }
}

// Scrolled through a series of many pages, the list holds a bounded window
// of rows: each scroll to its end reads one page and lets the farthest rows
// go, each scroll back to its top reads the page before them again, and the
// rows held are always a run of the series in its order. The chosen
// operation, let go with its rows, still answers the buttons and is selected
// again when it comes back.
TEST_P(MPStocksFrameTest, LongSeriesHeldInABoundedWindow) {
    const int n = MPStocksFrame::PageOperations * 5 + 30;
    {
        KorvaneData::Transaction t;
        for (int i = 0; i < n; ++i)
            Stock::StocksChange(5, QString::number(i % 13), 0, 1, "E", Now.addSecs(-60 * (n - i / 2)));  // two a minute
        t.Commit();
    }
    const QVariantList ids = KorvaneData::ListFromReq("SELECT idstockop FROM stock_op ORDER BY dateheureop, idstockop");
    ASSERT_EQ(ids.size(), n);
    host.AfficherMP();
    QTreeWidget* list = frame->LstStocks;
    QTreeWidgetItem* chosen = list->topLevelItem(5);
    click(list->viewport(), list->visualItemRect(chosen).center());
    ASSERT_EQ(frame->CmbChangerCellule->currentText(), "5");

    // The rows held, as positions in the series; fails unless they are a run of it.
    const auto held = [&]() -> std::pair<int, int> {
        const int count = list->topLevelItemCount();
        EXPECT_LE(count, MPStocksFrame::OperationsTenues);
        const int first = ids.indexOf(list->topLevelItem(0)->data(0, KorvaneMain::TagRole));
        for (int i = 0; i < count; ++i)
            if (list->topLevelItem(i)->data(0, KorvaneMain::TagRole) != ids.value(first + i)) {
                ADD_FAILURE() << "row " << i << " out of the series' order";
                break;
            }
        return {first, count};
    };
    const auto scroll = [&](bool down) {
        QApplication::processEvents();
        const qint64 before = KorvaneData::StatementCount;
        down ? list->scrollToBottom() : list->scrollToTop();
        QApplication::processEvents();
        EXPECT_LE(KorvaneData::StatementCount - before, 1);  // one page at most
    };
    int steps = 0;
    for (auto [first, count] = held(); first + count < n && steps < 20; ++steps) {
        scroll(true);
        std::tie(first, count) = held();
    }
    auto [first, count] = held();
    EXPECT_EQ(first + count, n);
    EXPECT_EQ(count, MPStocksFrame::OperationsTenues);
    EXPECT_EQ(steps, 5);  // 200 rows shown, then 400, 600, 800, 1000 and 1030 read
    // Nothing more to read at the end.
    scroll(true);
    EXPECT_EQ(held(), std::make_pair(first, count));
    EXPECT_EQ(list->currentItem(), nullptr);
    EXPECT_EQ(frame->CmbChangerCellule->currentText(), "5");

    for (steps = 0; first > 0 && steps < 20; ++steps) {
        scroll(false);
        std::tie(first, count) = held();
    }
    EXPECT_EQ(first, 0);
    EXPECT_EQ(steps, 3);  // from 430: 230, 30, 0
    ASSERT_NE(list->currentItem(), nullptr);
    EXPECT_EQ(list->currentItem()->data(0, KorvaneMain::TagRole), ids[5]);
    EXPECT_TRUE(list->currentItem()->isSelected());

    // Let go again: the cell change still goes to the chosen operation.
    for (steps = 0; first + count < n && steps < 20; ++steps) {
        scroll(true);
        std::tie(first, count) = held();
    }
    frame->CmbChangerCellule->setEditText("X9");
    frame->BtnChangerCellule->click();
    EXPECT_EQ(GetStringValue("SELECT nocellule FROM stock_op WHERE idstockop = ?", "", {ids[5]}), "X9");
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM stock_op WHERE nocellule = 'X9'"), 1);
}

INSTANTIATE_TEST_SUITE_P(Db, MPStocksFrameTest, ::testing::Values(qvtest::DbKind::SQLite), qvtest::DbKindParamName());

}  // namespace

namespace {

// A window that is its own host, as FrmMP is.
class HostWindow : public QWidget, public FrmMPHost {
public:
    static inline QStringList log;
    HostWindow() {
        auto* group = new QGroupBox("Opérations depuis le dernier arrivage", this);
        group->setGeometry(0, 0, 450, 290);
        frame = new MPStocksFrame(*this, group);
    }
    ~HostWindow() override { log << "gone"; }
    MPStocksFrame* frame;
    QPushButton* button = nullptr;
    qint32 IDMPCourant() const override { return 0; }
    QString NomMPCourant() const override { return {}; }
    void ListerMP() override {}
    void AfficherMP() override {}
    void RafraichirMP() override {}
    void SetDefaultButton(QPushButton* b) override {
        log << (b ? "default" : "no default");
        button = b;
    }
    QPushButton* DefaultButton() const override { return button; }
};

// Closing the window while the quantity field has the focus: the field's
// leaving must not reach the host, which is already destroyed by then.
TEST(MPStocksFrameWindow, ClosingWithTheFocusInTheQuantity) {
    HostWindow::log.clear();
    auto* window = new HostWindow;
    window->show();
    QApplication::setActiveWindow(window);
    window->frame->TxtAjust->setFocus();
    QApplication::processEvents();
    delete window;
    QApplication::processEvents();
    EXPECT_EQ(HostWindow::log, QStringList({"default", "gone"}));
}

}  // namespace
