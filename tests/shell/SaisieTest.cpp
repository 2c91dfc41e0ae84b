// The shared entry dialog, on the real widgets offscreen: field types, layout,
// flags and the OK tests.
#include "ErrorOf.h"
#include "FakeUi.h"
#include "TempEnv.h"
#include "base/ErrorHandler.h"
#include "base/KvError.h"
#include "shell/Saisie.h"
#include "base/UiServices.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QKeyEvent>
#include <gtest/gtest.h>

namespace {

// Tests below pick these by position, counted from 0: 1 is "Silo Nord", 2 is "Quai". Keep the
// order.
const QStringList kDepots{QStringLiteral("Usine"), QStringLiteral("Silo Nord"), QStringLiteral("Quai")};

// A key pressed and released on the widget, as the user types it.
void keyClick(QWidget* w, Qt::Key key) {
    // The events carry no text, so this suits keys such as Enter and Escape but would type no
    // character. sendEvent delivers at once: the key has been handled when the function returns.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

// Message boxes are recorded in ui->boxes, and a modal dialog runs the next function queued in
// ui->dialogs, so that no test waits for a user.
class SaisieTest : public ::testing::Test {
protected:
    qvtest::TempEnv env;
    qvtest::ScopedFakeUi ui;
};

}  // namespace

// Rows are 24 apart, the input 4 above its caption; a multi-line box of height
// h pushes the next row down by h + 5; the inputs start after the widest caption.
TEST_F(SaisieTest, LaysFieldsOutInTwoColumns) {
    Saisie d;
    d.Add("Nom", Saisie::Text);
    d.Add("Identifiant", Saisie::Text);
    d.Add("Notes", Saisie::MultiLineText, "");
    d.Add("Actif", Saisie::CheckBox, 0);
    d.Add("Commentaire", Saisie::DisplayText, "x");

    EXPECT_EQ(d.Lbl(1)->y(), 16);
    EXPECT_EQ(d.Txt(1)->y(), 12);
    EXPECT_EQ(d.Lbl(2)->y(), 40);
    EXPECT_EQ(d.Lbl(3)->y(), 64);
    EXPECT_EQ(d.TxtML(3)->y(), 60);
    // Three lines of 16 plus 5 give h = 53. The next row therefore comes 53 + 5 = 58 lower, at 64
    // + 58 = 122, instead of the usual 24.
    EXPECT_EQ(d.TxtML(3)->height(), 3 * 16 + 5);
    EXPECT_EQ(d.Lbl(4)->y(), 64 + 58);
    EXPECT_EQ(d.Chk(4)->y(), d.Lbl(4)->y());  // check box and display text level with their caption
    EXPECT_EQ(d.Label(5)->y(), d.Lbl(5)->y());

    // Which of the two long captions is wider depends on the font, so the expected column is
    // computed from the widgets and not written as a number.
    const int widest = qMax(d.Lbl(2)->width(), d.Lbl(5)->width());
    // Without captions of different widths, the common left edge of the inputs would prove
    // nothing.
    EXPECT_GT(d.Lbl(2)->width(), d.Lbl(1)->width());
    for (int i = 1; i <= 5; ++i) {
        EXPECT_EQ(d.Lbl(i)->x(), 8);
        EXPECT_EQ(d.Control(i)->x(), widest + 16) << i;
        EXPECT_EQ(d.Control(i)->width(), 250) << i;
    }
    // Inputs start at widest + 16 and are 250 wide, which leaves 12 on the right: 16 + 250 + 12 =
    // 278. The frame is added because width() leaves it out.
    EXPECT_EQ(d.width() + Saisie::FrameWidth, widest + 278);

    auto* ok = d.findChild<QPushButton*>("BtnOK");
    auto* cancel = d.findChild<QPushButton*>("BtnAnnuler");
    // The buttons sit 28 below the last caption, Annuler at the left margin and OK 8 from the
    // right edge, so OK moves with the width of the dialog.
    EXPECT_EQ(cancel->geometry(), QRect(8, d.Lbl(5)->y() + 28, 89, 25));
    EXPECT_EQ(ok->y(), cancel->y());
    EXPECT_EQ(ok->x() + ok->width() + 8, d.width());
    EXPECT_EQ(d.height() + Saisie::FrameHeight, cancel->y() + 25 + 38);

    // Resize takes the width of the inputs, not of the dialog: 150 more than the default 250 turns
    // 278 into 428.
    d.Resize(400);
    EXPECT_EQ(d.Txt(1)->width(), 400);
    EXPECT_EQ(d.width() + Saisie::FrameWidth, widest + 428);
}

TEST_F(SaisieTest, ListHeightsFollowTheirLines) {
    Saisie d;
    d.Add("Liste", Saisie::List, QVariant(), 0, "", kDepots, 4);
    d.Add("Cochés", Saisie::TickedList, QVariant(), 0, "", kDepots, 4);
    d.Add("Après", Saisie::Text);
    // The height comes from the line count passed to Add, 4, and not from the three items. A plain
    // line takes 13 and a ticked one 15, giving 56 and 64; the rows then fall at 16, 77 and 146.
    EXPECT_EQ(d.Lst(1)->height(), 4 * 13 + 4);
    EXPECT_EQ(d.LstChk(2)->height(), 4 * 15 + 4);
    EXPECT_EQ(d.Lbl(2)->y(), 16 + 56 + 5);
    EXPECT_EQ(d.Lbl(3)->y(), d.Lbl(2)->y() + 64 + 5);
}

// Each input type: its family, its starting value and what Value gives back.
TEST_F(SaisieTest, EachInputTypeStartsFromItsDefaultAndGivesItsValue) {
    const QDateTime when(QDate(2024, 3, 5), QTime(14, 0));
    Saisie d;
    d.Add("Affiché", Saisie::DisplayText, 12.5);
    d.Add("Lecture", Saisie::ReadOnlyText, 1234);
    d.Add("Texte", Saisie::Text, "Blé", 5);
    d.Add("Notes", Saisie::MultiLineText, "ligne 1\nligne 2");
    d.Add("Chauffeur", Saisie::EditableList, "Paul", 0, "", QStringList{"Jean", "Pierre"});
    d.Add("Dépôt", Saisie::DropDownList, "Silo Nord", 0, "", kDepots);
    d.Add("Actif", Saisie::CheckBox, "1");
    d.Add("Date", Saisie::Date, when, 12);
    d.Add("Secret", Saisie::Password, "abc");
    // Items may come as a QVariantList as well as a QStringList.
    d.Add("Liste", Saisie::List, QStringList{"Quai"}, 0, "", QVariantList{"Usine", "Silo Nord", "Quai"});
    d.Add("Cochés", Saisie::TickedList, QStringList{"Usine", "Quai"}, 0, "", kDepots);
    ASSERT_EQ(d.FieldCount(), 11);

    // The number 12.5 given as default is shown with a decimal comma, and Value returns that text,
    // not the number.
    EXPECT_EQ(d.Value(1), QVariant("12,5"));
    EXPECT_FALSE(d.Txt(2)->isEnabled());
    EXPECT_EQ(d.Value(2), QVariant("1234"));
    EXPECT_EQ(d.Txt(3)->maxLength(), 5);
    EXPECT_EQ(d.Value(3), QVariant("Blé"));
    EXPECT_EQ(d.Value(4), QVariant("ligne 1\nligne 2"));
    EXPECT_EQ(d.Cmb(5)->count(), 2);
    EXPECT_EQ(d.Value(5), QVariant("Paul"));  // typed freely: need not be an item
    EXPECT_EQ(d.Value(6), QVariant("Silo Nord"));
    EXPECT_EQ(d.Value(7).toInt(), 1);
    EXPECT_EQ(d.Value(8).toDateTime(), when);
    EXPECT_EQ(d.Txt(9)->echoMode(), QLineEdit::Password);
    EXPECT_EQ(d.Value(9), QVariant("abc"));
    // A single-selection list still ends on its first item.
    EXPECT_EQ(d.Value(10), QVariant("Usine"));
    EXPECT_EQ(d.Value(11).toStringList(), (QStringList{"Usine", "Quai"}));

    d.Chk(7)->setChecked(false);
    EXPECT_EQ(d.Value(7).toInt(), 0);
    // Rows 0 and 2 are the two that were ticked by default, so this leaves none.
    d.LstChk(11)->item(0)->setCheckState(Qt::Unchecked);
    d.LstChk(11)->item(2)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(d.Value(11), QVariant(QString()));  // none ticked: the empty text, not an empty list
    EXPECT_EQ(d.Value(11).typeId(), QMetaType::QString);
    d.Lst(10)->setCurrentRow(2);
    EXPECT_EQ(d.Value(10), QVariant("Quai"));
}

TEST_F(SaisieTest, OmittedDefaultsAndItemsLeaveFieldsEmpty) {
    Saisie d;
    d.Add("Texte", Saisie::Text);
    d.Add("Chauffeur", Saisie::EditableList, QVariant(), 0, "", QStringList{"Jean"});
    // A drop-down list can only hold one of its items, so an unknown default leaves nothing
    // selected, index -1, and Value gives the empty text. The editable list above keeps such a
    // text instead.
    d.Add("Dépôt", Saisie::DropDownList, "Ailleurs", 0, "", kDepots);  // not an item: ignored
    d.Add("Camion", Saisie::DropDownList, QVariant(), 0, "", "pas une liste");
    d.Add("Liste", Saisie::List);
    EXPECT_EQ(d.Value(1), QVariant(""));
    EXPECT_EQ(d.Value(2), QVariant(""));
    EXPECT_EQ(d.CmbDropDown(3)->currentIndex(), -1);
    EXPECT_EQ(d.Value(3), QVariant(""));
    // Items that are not a list give an empty combo box, not an error.
    EXPECT_EQ(d.CmbDropDown(4)->count(), 0);
    EXPECT_EQ(d.Value(5), QVariant(""));
}

// Failed conversions and a wrong field number reach the caller.
TEST_F(SaisieTest, ConversionFailuresReachTheCaller) {
    Saisie d;
    // These types need a default they can convert, so leaving it out is an error, whereas Text and
    // the lists simply start empty.
    EXPECT_EQ(qvtest::ErrorOf([&] { d.Add("A", Saisie::DisplayText); }), KorvaneFunctions::Err::TypeMismatch);
    EXPECT_EQ(qvtest::ErrorOf([&] { d.Add("B", Saisie::MultiLineText); }), KorvaneFunctions::Err::TypeMismatch);
    EXPECT_EQ(qvtest::ErrorOf([&] { d.Add("C", Saisie::CheckBox); }), KorvaneFunctions::Err::TypeMismatch);
    EXPECT_EQ(qvtest::ErrorOf([&] { d.Add("D", Saisie::CheckBox, "oui"); }), KorvaneFunctions::Err::TypeMismatch);
    EXPECT_EQ(qvtest::ErrorOf([&] { d.Add("E", Saisie::Date); }), KorvaneFunctions::Err::TypeMismatch);
    EXPECT_EQ(qvtest::ErrorOf([&] { d.Add("F", Saisie::Date, "pas une date"); }), KorvaneFunctions::Err::TypeMismatch);
    // A date may also be given as text, read day first: 5 March, not 3 May.
    d.Add("G", Saisie::Date, "05/03/2024 14:30", 12);
    // The field is reached through FieldCount because the test does not settle whether the failed
    // calls above used up numbers.
    EXPECT_EQ(d.Value(d.FieldCount()).toDateTime(), QDateTime(QDate(2024, 3, 5), QTime(14, 30)));
    // Fields are numbered from 1, so 0 is as wrong as 99.
    EXPECT_EQ(qvtest::ErrorOf([&] { d.Value(99); }), KorvaneFunctions::Err::OutOfRange);
    EXPECT_EQ(qvtest::ErrorOf([&] { d.Value(0); }), KorvaneFunctions::Err::OutOfRange);
}

// The date picker's format by maximum length, and "longdate" wherever the
// format is still the custom one.
TEST_F(SaisieTest, DateFormatFollowsMaximumLengthAndLongdate) {
    // Lengths 6, 8, 12 and 14 each have their own format, and another length such as 20 falls back
    // to the plain date. "longdate" replaces the format for 0 and 12 but leaves those of 6 and 8
    // alone.
    const struct {
        int maxLength;
        const char* flags;
        const char* format;
    } cases[] = {
        {6, "", "HH:mm:ss"},
        {8, "", "dd/MM/yyyy"},
        {12, "", "dd/MM/yyyy HH:mm"},
        {14, "", "dd/MM/yyyy HH:mm:ss"},
        {20, "", "dd/MM/yyyy"},
        {0, "longdate", "dddd dd MMM yyyy  -  HH:mm"},
        {12, "noempty longdate", "dddd dd MMM yyyy  -  HH:mm"},
        {8, "longdate", "dd/MM/yyyy"},
        {6, "longdate", "HH:mm:ss"},
    };
    for (const auto& c : cases) {
        Saisie d;
        d.Add("Date", Saisie::Date, QDateTime(QDate(2024, 3, 5), QTime(14, 0)), qint16(c.maxLength), c.flags);
        EXPECT_EQ(d.Dtp(1)->displayFormat(), QString(c.format)) << c.maxLength << " " << c.flags;
    }
    Saisie d;
    d.Add("Date", Saisie::Date, QDateTime(QDate(2024, 3, 5), QTime(14, 0)), 0, "longdate");
    // The day and month names are expected in French, so this line depends on the locale in force.
    EXPECT_EQ(d.Dtp(1)->text(), "mardi 05 mars 2024  -  14:00");
    // A format without the time still keeps the time of the value.
    d.Add("Jour", Saisie::Date, QDateTime(QDate(2024, 3, 5), QTime(14, 37)), 8);
    EXPECT_EQ(d.Dtp(2)->text(), "05/03/2024");
    EXPECT_EQ(d.Value(2).toDateTime(), QDateTime(QDate(2024, 3, 5), QTime(14, 37)));
}

TEST_F(SaisieTest, NoemptyMakesCaptionAndInputBold) {
    Saisie d;
    // Only "noempty" marks a field as required; "numeric" on the second field must leave it in
    // normal weight.
    d.Add("Dépôts", Saisie::TickedList, QVariant(), 0, "noempty", kDepots);
    d.Add("Nom", Saisie::Text, QVariant(), 0, "numeric");
    EXPECT_TRUE(d.Lbl(1)->font().bold());
    EXPECT_TRUE(d.LstChk(1)->font().bold());
    EXPECT_FALSE(d.Lbl(2)->font().bold());
    EXPECT_FALSE(d.Txt(2)->font().bold());
}

TEST_F(SaisieTest, MultiLineTextKeepsToItsMaximumLength) {
    Saisie d;
    d.Add("Notes", Saisie::MultiLineText, "abc", 5);
    // The cursor goes to the end so that the new text follows "abc". That would make eight
    // characters; the first five stay. The limit thus holds for text inserted by code, not only
    // for typing.
    d.TxtML(1)->moveCursor(QTextCursor::End);
    d.TxtML(1)->insertPlainText("defgh");
    EXPECT_EQ(d.Value(1), QVariant("abcde"));
}

// An unsupported type: one box from Add, one from every later layout pass and
// one from Value; the caption stays, OK skips the field.
TEST_F(SaisieTest, UnsupportedTypeIsReportedAndSkipped) {
    Saisie d;
    d.Add("Nom", Saisie::Text, "x", 0, "noempty");
    // Add reports the type once and then lays the dialog out, which reports it again: two boxes
    // from one call.
    d.Add("Bizarre", 7, "x", 0, "noempty");
    const QString add = QString::fromUtf8("Saisie.Add.InputType : paramètre non supporté");
    const QString reorder = QString::fromUtf8("Saisie.ReOrder.InputType : paramètre non supporté");
    // ASSERT and not EXPECT, since the lines below index into the list and must not run if a box
    // is missing.
    ASSERT_EQ(ui->boxes.size(), 2);
    EXPECT_EQ(ui->boxes[0].text, add);
    EXPECT_EQ(ui->boxes[0].title, "Erreur");
    EXPECT_EQ(ui->boxes[0].icon, KorvaneFunctions::MsgIcon::Critical);
    EXPECT_EQ(ui->boxes[1].text, reorder);
    EXPECT_TRUE(d.Lbl(2)->isVisibleTo(&d));
    EXPECT_EQ(d.Control(2), nullptr);

    // Adding a valid field still gives a box, because the layout pass goes over the unsupported
    // field again.
    d.Add("Après", Saisie::Text, "y");
    ASSERT_EQ(ui->boxes.size(), 3);
    EXPECT_EQ(ui->boxes[2].text, reorder);
    EXPECT_EQ(d.Lbl(3)->y(), 64);  // the row kept its 24

    // Value returns an invalid QVariant here, which a caller can tell from the empty text of an
    // empty field.
    EXPECT_FALSE(d.Value(2).isValid());
    ASSERT_EQ(ui->boxes.size(), 4);
    EXPECT_EQ(ui->boxes[3].text, QString::fromUtf8("Saisie.Value.InputType : paramètre non supporté"));

    // Field 2 carries "noempty" but has no input to test, so it must not block OK.
    d.BtnOK_Click();
    EXPECT_TRUE(d.OK());
    // The message is written to the application log as well as shown in its box.
    const QString log = QString::fromUtf8(qvtest::TempEnv::readFile(KorvaneFunctions::AppLogPath()));
    EXPECT_TRUE(log.contains(add)) << log.toStdString();
}

// The OK tests: field by field, the first refusal wins; for text fields
// "numeric" before "noempty", for combo boxes "mustexist" first.
TEST(SaisieChecks, FirstRefusalInOrderWithItsMessage) {
    using R = SaisieRefusal;
    const QStringList abc{"ABC", "DEF"};
    // CheckSaisieFields works on plain field states, so no dialog or fixture is needed. Each state
    // holds the type number, the flags, the caption, the current text and, for combo boxes, the
    // items.
    const struct {
        const char* name;
        QList<SaisieFieldState> fields;
        // A refusal holds the field number, counted from 1, its kind and a text. Custom carries
        // the whole sentence, Empty the bare caption, and Invalid only the start of the sentence.
        // No value means that every field passed.
        std::optional<R> refusal;
    } cases[] = {
        {"numeric before noempty", {{2, "numeric noempty", "Poids", "", {}}}, R{1, R::Custom, "Le champ 'Poids' doit être un nombre"}},
        {"numeric alone refuses empty", {{2, "numeric", "Poids", "", {}}}, R{1, R::Custom, "Le champ 'Poids' doit être un nombre"}},
        {"comma decimal", {{2, "numeric", "Poids", "12,5", {}}}, std::nullopt},
        {"point decimal", {{9, "numeric", "Poids", "12.5", {}}}, std::nullopt},
        {"not a number", {{3, "numeric", "Poids", "12 kg", {}}}, R{1, R::Custom, "Le champ 'Poids' doit être un nombre"}},
        {"positive refuses below 0", {{2, "numeric positive", "Limite", "-0,5", {}}}, R{1, R::Custom, "Le champ 'Limite' doit être un nombre positif"}},
        {"positive takes 0", {{2, "numeric positive", "Limite", "0", {}}}, std::nullopt},
        {"positive not a number", {{2, "numeric positive", "Limite", "-", {}}}, R{1, R::Custom, "Le champ 'Limite' doit être un nombre"}},
        {"noempty empty", {{2, "noempty", "Nom", "", {}}}, R{1, R::Empty, "Nom"}},
        {"noempty blanks pass", {{2, "noempty", "Nom", "   ", {}}}, std::nullopt},
        {"read-only tested", {{1, "noempty", "N°", "", {}}}, R{1, R::Empty, "N°"}},
        {"multi-line tested", {{3, "noempty", "Notes", "", {}}}, R{1, R::Empty, "Notes"}},
        {"mustexist is case-sensitive", {{4, "mustexist", "Code", "abc", abc}}, R{1, R::Invalid, "Le champ 'Code'"}},
        {"mustexist found", {{4, "mustexist", "Code", "DEF", abc}}, std::nullopt},
        {"mustexist before noempty", {{5, "noempty mustexist", "Camion", "", abc}}, R{1, R::Invalid, "Le champ 'Camion'"}},
        {"mustexist without items", {{5, "mustexist", "Camion", "", {}}}, R{1, R::Invalid, "Le champ 'Camion'"}},
        {"mustexist before numeric", {{4, "numeric mustexist", "Code", "x", abc}}, R{1, R::Invalid, "Le champ 'Code'"}},
        {"combo numeric", {{4, "numeric noempty", "Qté", "", {}}}, R{1, R::Custom, "Le champ 'Qté' doit être un nombre"}},
        {"combo noempty", {{5, "noempty", "Dépôt", "", abc}}, R{1, R::Empty, "Dépôt"}},
        {"mustexist ignored on text", {{2, "mustexist", "Nom", "x", {}}}, std::nullopt},
        {"flags are case-sensitive", {{2, "NoEmpty Numeric", "Nom", "", {}}}, std::nullopt},
        {"other types never tested",
         {{0, "noempty numeric", "A", "", {}}, {6, "noempty", "B", "", {}}, {8, "noempty", "C", "", {}},
          {10, "noempty", "D", "", {}}, {11, "noempty", "E", "", {}}},
         std::nullopt},
        {"first failing field wins",
         {{2, "noempty", "Nom", "x", {}}, {2, "noempty", "Ville", "", {}}, {2, "numeric", "Poids", "a", {}}},
         R{2, R::Empty, "Ville"}},
    };
    // The order of fields comes before the order of tests: in the last case "Ville" is refused as
    // field 2, and the bad number in field 3 is not reported.
    for (const auto& c : cases) EXPECT_EQ(CheckSaisieFields(c.fields), c.refusal) << c.name;
}

// Shown modally: a refused OK leaves the dialog open with OK false; a valid
// one hides it with OK true.
TEST_F(SaisieTest, OkRefusedKeepsTheDialogOpen) {
    Saisie d;
    d.setWindowTitle("Ajouter un planning");
    d.Add("Dépôt", Saisie::DropDownList, QVariant(), 0, "noempty", kDepots);
    d.Add("Poids", Saisie::Text, QVariant(), 0, "numeric");
    bool stayedOpen = false;
    // ShowModal runs this while the dialog is open, so both clicks happen before it returns. The
    // captured locals must therefore be declared before the call.
    ui->dialogs.push_back([&](QDialog&) {
        d.findChild<QPushButton*>("BtnOK")->click();
        // Noted here because the second click hides the dialog, after which the refusal could no
        // longer be seen.
        stayedOpen = d.isVisible() && !d.OK();
        d.CmbDropDown(1)->setCurrentIndex(1);
        // "numeric" refuses an empty text even without "noempty", so the weight has to be filled
        // in too before OK can succeed.
        d.Txt(2)->setText("12,5");
        d.findChild<QPushButton*>("BtnOK")->click();
    });
    EXPECT_EQ(KorvaneFunctions::ShowModal(d), QDialog::Accepted);
    EXPECT_TRUE(stayedOpen);
    EXPECT_TRUE(d.OK());
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.Value(1), QVariant("Silo Nord"));
    EXPECT_EQ(d.Value(2), QVariant("12,5"));
    EXPECT_EQ(ui->dialogTitles, QStringList{"Ajouter un planning"});
}

// Escape and the title-bar close leave OK false; Enter runs the OK tests.
TEST_F(SaisieTest, KeysAndClose) {
    {
        Saisie d;
        d.Add("Nom", Saisie::Text, "x", 0, "noempty");
        // The field is already valid, so OK stays false because of Escape and not because of a
        // refusal.
        ui->dialogs.push_back([&](QDialog&) { keyClick(d.Txt(1), Qt::Key_Escape); });
        EXPECT_EQ(KorvaneFunctions::ShowModal(d), QDialog::Rejected);
        EXPECT_FALSE(d.OK());
    }
    {
        Saisie d;
        d.Add("Nom", Saisie::Text, "x", 0, "noempty");
        // The first click sets OK to true and hides the dialog; Annuler must still take that back,
        // or a caller testing OK() would act on cancelled input.
        ui->dialogs.push_back([&](QDialog&) {
            d.findChild<QPushButton*>("BtnOK")->click();
            d.findChild<QPushButton*>("BtnAnnuler")->click();
        });
        KorvaneFunctions::ShowModal(d);
        EXPECT_FALSE(d.OK());  // Annuler after a good OK
    }
    {
        Saisie d;
        d.Add("Nom", Saisie::Text, QVariant(), 0, "noempty");
        ui->dialogs.push_back([&](QDialog&) {
            // The key goes to the input, not the button, so it must find its way to the OK tests
            // from there.
            keyClick(d.Txt(1), Qt::Key_Return);
            EXPECT_TRUE(d.isVisible());  // refused: empty
            d.Txt(1)->setText("Martin");
            keyClick(d.Txt(1), Qt::Key_Return);
        });
        EXPECT_EQ(KorvaneFunctions::ShowModal(d), QDialog::Accepted);
        EXPECT_TRUE(d.OK());
    }
    {
        // Enter in an editable list too.
        Saisie d;
        d.Add("Chauffeur", Saisie::EditableList, "Paul", 0, "noempty", QStringList{"Jean"});
        // The combo box's inner line edit is the widget that receives typed keys. "Paul" is not an
        // item, but without "mustexist" it is accepted.
        ui->dialogs.push_back([&](QDialog&) { keyClick(d.Cmb(1)->lineEdit(), Qt::Key_Return); });
        EXPECT_EQ(KorvaneFunctions::ShowModal(d), QDialog::Accepted);
        EXPECT_EQ(d.Value(1), QVariant("Paul"));
    }
    {
        Saisie d;
        d.Add("Nom", Saisie::Text, "x");
        KorvaneFunctions::ShowModal(d);  // no script: closed by the title bar
        EXPECT_FALSE(d.OK());
    }
}

TEST_F(SaisieTest, FocusFieldTakesTheFocusAndTextIsSelected) {
    Saisie d;
    d.Add("Nom", Saisie::Text, "Martin");
    d.Add("Ville", Saisie::Text, "Rennes");
    // The second field is chosen because the first could get the focus without any request.
    d.SetFocusField(d.Txt(2));
    QWidget* focused = nullptr;
    QString selected;
    ui->dialogs.push_back([&](QDialog& dlg) {
        // focusWidget() returns null unless a window of the application is active, so the dialog
        // is activated and the events processed before looking. Both results are read here, since
        // the focus is lost once the dialog closes.
        dlg.activateWindow();
        QApplication::processEvents();
        focused = QApplication::focusWidget();
        selected = d.Txt(2)->selectedText();
    });
    KorvaneFunctions::ShowModal(d);
    EXPECT_EQ(focused, d.Txt(2));
    EXPECT_EQ(selected, "Rennes");
}
