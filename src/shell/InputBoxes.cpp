/*
 * Builds, shows and reads four modal input boxes. Each procedure fills its dialog, sets the shared
 * answer variables of KorvaneMain to their cancelled value, and calls ShowModal; the OK handler
 * writes the answer into those variables before accept(), and the procedure reads it back
 * afterwards. The dialog's result code is not looked at, so the reset has to come before
 * ShowModal. The answers are global, and the next box of the same kind overwrites them.
 */
#include "shell/InputBoxes.h"
#include "shell/FrmInputBoxes.h"

#include "base/Compat.h"
#include "base/DialogValues.h"
#include "base/ErrorHandler.h"
#include "base/Platform.h"
#include "shell/ShellUtils.h"
#include "base/UiServices.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

using KorvaneFunctions::Propagate;
using KorvaneFunctions::Trap;

namespace {

// Only an omitted title becomes the application's title. An empty text is a valid QVariant, so it
// goes through CStr like any other value.
QString titleText(const QVariant& title) { return title.isValid() ? KorvaneFunctions::CStr(title) : KorvaneFunctions::AppTitle; }
QString optionalText(const QVariant& value) { return value.isValid() ? KorvaneFunctions::CStr(value) : QString(); }

// A date given, or a text that reads as one; else today.
QDate startDate(const QVariant& value) {
    if (const auto dt = KorvaneFunctions::DateTimeValue(value)) return dt->date();
    return KorvaneFunctions::SysClock().today();
}

}  // namespace

// ---- InputBoxDialog ----------------------------------------------------------

InputBoxDialog::InputBoxDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint) {}

// The derived constructors call this after setupUi, because the two buttons exist only from then
// on.
void InputBoxDialog::connectBox(QPushButton* ok, QPushButton* cancel) {
    connect(ok, &QPushButton::clicked, this, &InputBoxDialog::BtnOK_Click);
    connect(cancel, &QPushButton::clicked, this, &InputBoxDialog::BtnCancel_Click);
    KorvaneMain::InitFormControls(this);
}

// The base method is named in full: a plain reject() would come back here through the override
// below and never end.
void InputBoxDialog::BtnCancel_Click() { QDialog::reject(); }
// Qt routes Escape and the title bar's close button to reject(), so they take the same path as the
// cancel button.
void InputBoxDialog::reject() { BtnCancel_Click(); }

// ---- FrmInputComboBox --------------------------------------------------------

FrmInputComboBox::FrmInputComboBox(QWidget* parent) : InputBoxDialog(parent) {
    setupUi(this);
    CmbList->setCompleter(nullptr);  // a typed text stays as typed
    connectBox(BtnOK, BtnCancel);
}

void FrmInputComboBox::BtnOK_Click() {
    KorvaneMain::InputComboText = CmbList->currentText();
    accept();
}

// ---- FrmInputFileBox ---------------------------------------------------------

FrmInputFileBox::FrmInputFileBox(QWidget* parent) : InputBoxDialog(parent) {
    setupUi(this);
    connectBox(BtnOK, BtnCancel);
}

void FrmInputFileBox::BtnOK_Click() {
    // Even an emptied field gives a valid QVariant holding an empty text, which differs from the
    // invalid one that stays after a cancel.
    KorvaneMain::InputFileText = TxtInput->toPlainText();
    accept();
}

// ---- FrmInputDate ------------------------------------------------------------

FrmInputDate::FrmInputDate(QWidget* parent) : InputBoxDialog(parent) {
    setupUi(this);
    // A double click on a day (or Enter in the calendar) picks it.
    connect(MonthView1, &QCalendarWidget::activated, this, &FrmInputDate::MonthView1_DateDblClick);
    connectBox(BtnOK, BtnCancel);
}

void FrmInputDate::BtnOK_Click() {
    // startOfDay() gives the first moment that exists on that day, so a clock change at midnight
    // still yields a valid date-time.
    KorvaneMain::InputDate1 = MonthView1->selectedDate().startOfDay();
    accept();
}
void FrmInputDate::MonthView1_DateDblClick(QDate date) {
    KorvaneMain::InputDate1 = date.startOfDay();
    accept();
}
void FrmInputDate::BtnCancel_Click() {
    KorvaneMain::InputDate1 = KorvaneMain::NoDate;
    QDialog::reject();
}

// ---- FrmInputDates -----------------------------------------------------------

FrmInputDates::FrmInputDates(QWidget* parent) : InputBoxDialog(parent) {
    setupUi(this);
    connectBox(BtnOK, BtnCancel);
}

void FrmInputDates::BtnOK_Click() {
    // When DatesExist says no, the box stays open and nothing is stored. The order of the two
    // dates is not checked here; askPeriod does that for the print commands.
    if (!KorvaneMain::DatesExist(this)) return;
    KorvaneMain::InputDate1 = Date1->date().startOfDay();
    KorvaneMain::InputDate2 = Date2->date().startOfDay();
    accept();
}
void FrmInputDates::BtnCancel_Click() {
    KorvaneMain::InputDate1 = KorvaneMain::NoDate;
    KorvaneMain::InputDate2 = KorvaneMain::NoDate;
    QDialog::reject();
}

// ---- The procedures ----------------------------------------------------------

namespace KorvaneMain {

QString InputComboBox(const QVariant& prompt, const QVariant& title, const QVariant& def, const QVariant& items) {
    return Trap("KorvaneMain.InputComboBox", Propagate, {prompt, title, def}, [&] {
        FrmInputComboBox box;
        box.setWindowTitle(titleText(title));
        box.LblInfo->setText(KorvaneFunctions::CStr(prompt));
        // A value that TextListValue reads as a list gives one entry per text. Any other value
        // becomes a single entry, except an omitted one or an empty text, which adds nothing.
        if (const auto list = KorvaneFunctions::TextListValue(items)) box.CmbList->addItems(*list);
        else if (items.isValid() && !(items.typeId() == QMetaType::QString && items.toString().isEmpty()))
            box.CmbList->addItem(KorvaneFunctions::CStr(items));
        // Adding entries to an empty box makes the first one current. Undoing that also empties
        // the edit field, so it must come before the default text is set.
        box.CmbList->setCurrentIndex(-1);
        box.CmbList->setEditText(optionalText(def));
        // Only OK fills this again, so a cancel gives the same empty text as OK on an empty field.
        InputComboText.clear();
        KorvaneFunctions::ShowModal(box);
        return InputComboText;
    });
}

QVariant InputFileBox(const QVariant& prompt, const QVariant& title, const QVariant& def) {
    return Trap("KorvaneMain.InputFileBox", Propagate, {prompt, title, def}, [&] {
        FrmInputFileBox box;
        box.setWindowTitle(titleText(title));
        box.LblInfo->setText(KorvaneFunctions::CStr(prompt));
        box.TxtInput->setPlainText(optionalText(def));
        InputFileText = QVariant();  // null until OK
        KorvaneFunctions::ShowModal(box);
        return InputFileText;
    });
}

bool InputDate(const QVariant& title, const QVariant& def) {
    return Trap("KorvaneMain.InputDate", Propagate, {title, def}, [&] {
        FrmInputDate box;
        box.setWindowTitle(titleText(title));
        box.MonthView1->setSelectedDate(startDate(def));
        // Closed without a button, the box answers as Annuler.
        InputDate1 = NoDate;
        KorvaneFunctions::ShowModal(box);
        // The answer depends on InputDate1 alone; InputDate2 keeps whatever an earlier period box
        // left in it.
        return InputDate1 != NoDate;
    });
}

bool InputDates(const QVariant& prompt, const QVariant& title, const QVariant& def1, const QVariant& def2) {
    return Trap("KorvaneMain.InputDates", Propagate, {prompt, title, def1, def2}, [&] {
        FrmInputDates box;
        box.setWindowTitle(titleText(title));
        box.LblInfo->setText(KorvaneFunctions::CStr(prompt));
        box.Date1->setDate(startDate(def1));
        box.Date2->setDate(startDate(def2));
        // Both marks replace the period of an earlier call, which would otherwise read as a
        // confirmed answer.
        InputDate1 = NoDate;
        InputDate2 = NoDate;
        KorvaneFunctions::ShowModal(box);
        // Only the two marks together mean a cancel.
        return !(InputDate1 == NoDate && InputDate2 == NoDate);
    });
}

}  // namespace KorvaneMain
