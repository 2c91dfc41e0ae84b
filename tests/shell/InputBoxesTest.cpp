// The four input boxes, answered on their real windows through the scripted
// UI services: OK, Annuler and the title-bar close.
#include "FakeUi.h"
#include "TempEnv.h"
#include "base/ErrorHandler.h"
#include "shell/CtlDate.h"
#include "shell/FrmInputBoxes.h"
#include "shell/InputBoxes.h"
#include "base/KvError.h"
#include "base/Platform.h"

#include "ComboEntries.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace KorvaneMain;

namespace {

// The named button has to exist in the box, since the result of findChild is used directly. The
// click is handled at once, inside the scripted answer.
void click(QDialog& d, const char* name) { d.findChild<QPushButton*>(name)->click(); }

// A test queues its answer in ui->dialogs before it opens the box, and each box opened uses up
// one. A box with nothing queued, or whose answer presses no button, is closed, which counts as a
// cancel.
class InputBoxesTest : public ::testing::Test {
protected:
    qvtest::TempEnv env;
    qvtest::ScopedFakeUi ui;
};

}  // namespace

TEST_F(InputBoxesTest, ComboBoxItemsPromptAndTitle) {
    // The items come as one QVariant: a single value makes one entry, a list one entry per element
    // in its order, numbers turned into text. An empty or omitted value makes no entry, not a
    // blank one.
    const struct {
        const char* name;
        QVariant items;
        QStringList expected;
    } cases[] = {
        {"one text", QVariant("Dupont"), {"Dupont"}},
        {"empty text", QVariant(""), {}},
        {"omitted", QVariant(), {}},
        {"a number", QVariant(12), {"12"}},
        {"a list in order", QVariantList{"Martin", 3, "Dupont"}, {"Martin", "3", "Dupont"}},
    };
    for (const auto& c : cases) {
        QStringList seen;
        // The lambda keeps a reference to a local of this pass, which holds because the box is
        // opened and answered before InputComboBox returns.
        ui->dialogs.push_back([&](QDialog& d) { seen = qvtest::ComboEntries(d.findChild<QComboBox*>("CmbList")); });
        InputComboBox("Choisissez", "Titre", QVariant(), c.items);
        EXPECT_EQ(seen, c.expected) << c.name;
    }

    QString prompt, text;
    ui->dialogs.push_back([&](QDialog& d) {
        prompt = d.findChild<QLabel*>("LblInfo")->text();
        text = d.findChild<QComboBox*>("CmbList")->currentText();
    });
    // The starting text wins over the order of the list: "Martin" is shown although "Dupont" comes
    // first.
    InputComboBox("Sélectionnez le commercial", QVariant(), "Martin", QStringList{"Dupont", "Martin"});
    EXPECT_EQ(prompt, QString::fromUtf8("Sélectionnez le commercial"));
    EXPECT_EQ(text, "Martin");
    EXPECT_EQ(ui->dialogTitles.last(), KorvaneFunctions::AppTitle);  // omitted title
}

TEST_F(InputBoxesTest, ComboBoxAnswers) {
    // A chosen item.
    ui->dialogs.push_back([](QDialog& d) {
        d.findChild<QComboBox*>("CmbList")->setCurrentIndex(1);
        click(d, "BtnOK");
    });
    EXPECT_EQ(InputComboBox("?", "T", "", QStringList{"Dupont", "Martin"}), "Martin");
    // The answer is returned and also left in the global InputComboText.
    EXPECT_EQ(InputComboText, "Martin");

    // A text typed by hand that is no item.
    ui->dialogs.push_back([](QDialog& d) {
        d.findChild<QComboBox*>("CmbList")->setEditText("*");
        click(d, "BtnOK");
    });
    // The combo box is editable, and a text outside the list comes back as typed, without a check
    // against the items.
    EXPECT_EQ(InputComboBox("?", "T", "", QStringList{"Dupont", "Martin"}), "*");

    // Annuler, and the title-bar close, give the empty text even after a typed one.
    ui->dialogs.push_back([](QDialog& d) {
        d.findChild<QComboBox*>("CmbList")->setEditText("Dupont");
        click(d, "BtnCancel");
    });
    // A cancel does not fall back on the starting text "Martin" either, so the caller cannot tell
    // it from an empty answer.
    EXPECT_EQ(InputComboBox("?", "T", "Martin", QStringList{"Dupont", "Martin"}), "");
    EXPECT_EQ(InputComboBox("?", "T", "Martin", QStringList{"Dupont", "Martin"}), "");  // closed
}

TEST_F(InputBoxesTest, FileBoxGivesTextOrNull) {
    QString shown;
    ui->dialogs.push_back([&](QDialog& d) {
        auto* txt = d.findChild<QPlainTextEdit*>("TxtInput");
        shown = txt->toPlainText();
        txt->setPlainText("10;12;1\n12;14;2");
        click(d, "BtnOK");
    });
    QVariant answer = InputFileBox("Intervalles", "Humidité", "8;10;0");
    EXPECT_EQ(shown, "8;10;0");
    // The line break between the two intervals comes back as it was set.
    EXPECT_EQ(answer, QVariant("10;12;1\n12;14;2"));

    ui->dialogs.push_back([](QDialog& d) {
        d.findChild<QPlainTextEdit*>("TxtInput")->clear();
        click(d, "BtnOK");
    });
    answer = InputFileBox("Intervalles", "Humidité", "8;10;0");
    // An emptied text confirmed with OK is an answer, empty but not null. Only isNull() tells it
    // from a cancel, as both turn into an empty string.
    EXPECT_FALSE(answer.isNull());
    EXPECT_EQ(answer, QVariant(""));

    ui->dialogs.push_back([](QDialog& d) { click(d, "BtnCancel"); });
    EXPECT_TRUE(InputFileBox("Intervalles", "Humidité", "8;10;0").isNull());
    EXPECT_TRUE(InputFileBox("Intervalles").isNull());  // closed
    // The global follows the returned value, so a cancel also wipes the text of the previous
    // answer.
    EXPECT_TRUE(InputFileText.isNull());
}

TEST_F(InputBoxesTest, FileBoxHasNoDefaultButton) {
    ui->dialogs.push_back([](QDialog& d) {
        // Both properties have to be off: a QDialog can make an autoDefault button its default by
        // itself, and Enter would then press OK.
        EXPECT_FALSE(d.findChild<QPushButton*>("BtnOK")->isDefault());
        EXPECT_FALSE(d.findChild<QPushButton*>("BtnOK")->autoDefault());
        click(d, "BtnCancel");
    });
    InputFileBox("?");
}

TEST_F(InputBoxesTest, DateBox) {
    const QDate today = KorvaneFunctions::SysClock().today();
    QDate shown;
    ui->dialogs.push_back([&](QDialog& d) {
        shown = d.findChild<QCalendarWidget*>("MonthView1")->selectedDate();
        click(d, "BtnOK");
    });
    // With no starting date the calendar opens on today, and the day chosen is stored as its
    // midnight.
    EXPECT_TRUE(InputDate("Date d'application ?"));
    EXPECT_EQ(shown, today);
    EXPECT_EQ(InputDate1, today.startOfDay());

    // A starting date, as a date or as a text; a double click picks a day.
    ui->dialogs.push_back([&](QDialog& d) {
        auto* cal = d.findChild<QCalendarWidget*>("MonthView1");
        shown = cal->selectedDate();
        // QCalendarWidget emits activated on a double click. It answers the box without BtnOK, and
        // the day it carries counts: the box opens on 5 March, read day first from "05/03/2024",
        // and gives 9 March.
        emit cal->activated(QDate(2024, 3, 9));
    });
    EXPECT_TRUE(InputDate("?", "05/03/2024"));
    EXPECT_EQ(shown, QDate(2024, 3, 5));
    EXPECT_EQ(InputDate1, QDate(2024, 3, 9).startOfDay());

    ui->dialogs.push_back([&](QDialog& d) {
        shown = d.findChild<QCalendarWidget*>("MonthView1")->selectedDate();
        click(d, "BtnCancel");
    });
    EXPECT_FALSE(InputDate("?", QDate(2023, 12, 24)));
    EXPECT_EQ(shown, QDate(2023, 12, 24));
    // A cancel returns false and also overwrites InputDate1 with 1 January 1000, the value of
    // NoDate, so no earlier answer stays behind.
    EXPECT_EQ(InputDate1, QDateTime(QDate(1000, 1, 1), QTime(0, 0)));

    ui->dialogs.push_back([&](QDialog& d) { shown = d.findChild<QCalendarWidget*>("MonthView1")->selectedDate(); });
    // A starting text that is no date raises no error: the calendar opens on today.
    EXPECT_FALSE(InputDate("?", "pas une date"));  // closed: cancel
    EXPECT_EQ(shown, today);
    EXPECT_EQ(InputDate1, NoDate);
}

TEST_F(InputBoxesTest, PeriodBox) {
    QDate shown1, shown2;
    ui->dialogs.push_back([&](QDialog& d) {
        auto* d1 = d.findChild<KorvaneMain::CtlDate*>("Date1");
        auto* d2 = d.findChild<KorvaneMain::CtlDate*>("Date2");
        shown1 = d1->date();
        shown2 = d2->date();
        // The end before the start: no order is enforced here.
        d1->setDate(QDate(2024, 3, 31));
        d2->setDate(QDate(2024, 3, 1));
        click(d, "BtnOK");
    });
    // Each end of the period may be a date or a text; "29/02/2024" is read day first, and 2024 is
    // a leap year.
    EXPECT_TRUE(InputDates("Période", "Impression", QDate(2024, 2, 1), "29/02/2024"));
    EXPECT_EQ(shown1, QDate(2024, 2, 1));
    EXPECT_EQ(shown2, QDate(2024, 2, 29));
    // The dates come back in the order of their fields, 31 March before 1 March, so a caller that
    // needs them sorted has to compare them itself.
    EXPECT_EQ(InputDate1, QDate(2024, 3, 31).startOfDay());
    EXPECT_EQ(InputDate2, QDate(2024, 3, 1).startOfDay());

    ui->dialogs.push_back([&](QDialog& d) {
        shown1 = d.findChild<KorvaneMain::CtlDate*>("Date1")->date();
        click(d, "BtnCancel");
    });
    EXPECT_FALSE(InputDates("Période"));
    EXPECT_EQ(shown1, KorvaneFunctions::SysClock().today());
    EXPECT_EQ(InputDate1, NoDate);
    EXPECT_EQ(InputDate2, NoDate);

    // Real dates are put in first: the cancel above already left NoDate, and without them the
    // check below would pass even if closing the box changed nothing.
    InputDate1 = InputDate2 = QDate(2024, 1, 1).startOfDay();
    EXPECT_FALSE(InputDates("Période"));  // closed: cancel, whatever the previous answer
    EXPECT_EQ(InputDate1, NoDate);
}

TEST_F(InputBoxesTest, WindowsKeepTheirSizes) {
    const struct {
        std::function<void()> open;
        // QWidget::size() leaves out the window frame, so these sizes do not depend on the
        // desktop's title bar.
        QSize inner;
    } cases[] = {
        {[] { InputComboBox("?"); }, {353, 118}},
        {[] { InputFileBox("?"); }, {353, 296}},
        {[] { InputDate(); }, {268, 173}},
        {[] { InputDates("?"); }, {353, 113}},
    };
    for (const auto& c : cases) {
        QSize size;
        // The size is read while the box is open, and no button is pressed, so the box then closes
        // as a cancel.
        ui->dialogs.push_back([&](QDialog& d) { size = d.size(); });
        c.open();
        EXPECT_EQ(size, c.inner);
    }
}

// A failure inside a box is reported and passed up under the box's name.
TEST_F(InputBoxesTest, FailuresArePassedUp) {
    // The error is raised while the box is running, so it has to travel out through InputComboBox
    // to reach the caller.
    ui->dialogs.push_back([](QDialog&) { KorvaneFunctions::Raise(KorvaneFunctions::Err::Internal, "boom"); });
    EXPECT_THROW(InputComboBox("Choix", "Titre", "x"), KorvaneFunctions::KvError);
    ASSERT_EQ(ui->boxes.size(), 1);
    const QString log = QString::fromUtf8(qvtest::TempEnv::readFile(KorvaneFunctions::AppLogPath()));
    // The log names the procedure with the arguments it was given, in order: prompt, title and
    // starting text. The omitted list of items does not appear.
    EXPECT_TRUE(log.contains("KorvaneMain.InputComboBox(Choix,Titre,x)")) << log.toStdString();
}
