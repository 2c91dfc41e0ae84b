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
#include <QDateEdit>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

using KorvaneFunctions::Propagate;
using KorvaneFunctions::Trap;

namespace {

// The look the four boxes share: fixed border, no minimise or maximise box,
// no task-bar entry, the given inner size.
void initBox(QDialog* box, const char* name, int width, int height) {
    box->setObjectName(QLatin1String(name));
    box->setWindowTitle(QStringLiteral("[TITLE]"));
    box->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                        Qt::MSWindowsFixedSizeDialogHint);
    box->setFixedSize(width, height);
}

QPushButton* button(QDialog* box, const char* name, const QString& text, const QRect& geometry) {
    auto* b = new QPushButton(text, box);
    b->setObjectName(QLatin1String(name));
    b->setGeometry(geometry);
    b->setAutoDefault(false);
    return b;
}

QLabel* infoLabel(QDialog* box, int height) {
    auto* l = new QLabel(box);
    l->setObjectName(QStringLiteral("LblInfo"));
    l->setGeometry(8, 8, 273, height);
    l->setWordWrap(true);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return l;
}

QDateEdit* datePicker(QDialog* box, const char* name, const QRect& geometry) {
    auto* d = new QDateEdit(box);
    d->setObjectName(QLatin1String(name));
    d->setGeometry(geometry);
    d->setLocale(QLocale(QLocale::French, QLocale::France));
    d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    d->setCalendarPopup(true);
    d->setMinimumDate(QDate(1601, 1, 1));
    return d;
}

QString titleText(const QVariant& title) { return title.isValid() ? Compat::CStr(title) : qv::AppTitle; }
QString optionalText(const QVariant& value) { return value.isValid() ? Compat::CStr(value) : QString(); }

// A date given, or a text that reads as one; else today.
QDate startDate(const QVariant& value) {
    if (const auto dt = qv::DateTimeValue(value)) return dt->date();
    return qv::SysClock().today();
}

}  // namespace

// ---- FrmInputComboBox --------------------------------------------------------

FrmInputComboBox::FrmInputComboBox(QWidget* parent) : QDialog(parent) {
    initBox(this, "FrmInputComboBox", 353, 118);
    LblInfo = infoLabel(this, 65);
    CmbList = new QComboBox(this);
    CmbList->setObjectName(QStringLiteral("CmbList"));
    CmbList->setGeometry(8, 88, 337, 21);
    CmbList->setEditable(true);
    CmbList->setInsertPolicy(QComboBox::NoInsert);
    CmbList->setCompleter(nullptr);  // a typed text stays as typed
    BtnOK = button(this, "BtnOK", QStringLiteral("&OK"), {288, 8, 57, 23});
    BtnCancel = button(this, "BtnCancel", QStringLiteral("&Annuler"), {288, 36, 57, 23});
    BtnOK->setDefault(true);
    setTabOrder(CmbList, BtnOK);
    setTabOrder(BtnOK, BtnCancel);
    connect(BtnOK, &QPushButton::clicked, this, &FrmInputComboBox::BtnOK_Click);
    connect(BtnCancel, &QPushButton::clicked, this, &FrmInputComboBox::BtnCancel_Click);
    KorvaneMain::InitFormControls(this);
}

void FrmInputComboBox::BtnOK_Click() {
    KorvaneMain::InputComboText = CmbList->currentText();
    accept();
}
void FrmInputComboBox::BtnCancel_Click() { QDialog::reject(); }
void FrmInputComboBox::reject() { BtnCancel_Click(); }

// ---- FrmInputFileBox ---------------------------------------------------------

FrmInputFileBox::FrmInputFileBox(QWidget* parent) : QDialog(parent) {
    initBox(this, "FrmInputFileBox", 353, 296);
    LblInfo = infoLabel(this, 53);
    TxtInput = new QPlainTextEdit(this);
    TxtInput->setObjectName(QStringLiteral("TxtInput"));
    TxtInput->setGeometry(8, 68, 337, 221);
    TxtInput->setTabChangesFocus(true);
    BtnOK = button(this, "BtnOK", QStringLiteral("&OK"), {288, 8, 57, 23});
    BtnCancel = button(this, "BtnCancel", QStringLiteral("&Annuler"), {288, 36, 57, 23});
    // No default button: Enter makes a new line in the text.
    setTabOrder(BtnOK, BtnCancel);
    setTabOrder(BtnCancel, TxtInput);
    connect(BtnOK, &QPushButton::clicked, this, &FrmInputFileBox::BtnOK_Click);
    connect(BtnCancel, &QPushButton::clicked, this, &FrmInputFileBox::BtnCancel_Click);
    KorvaneMain::InitFormControls(this);
}

void FrmInputFileBox::BtnOK_Click() {
    KorvaneMain::InputFileText = TxtInput->toPlainText();
    accept();
}
void FrmInputFileBox::BtnCancel_Click() { QDialog::reject(); }
void FrmInputFileBox::reject() { BtnCancel_Click(); }

// ---- FrmInputDate ------------------------------------------------------------

FrmInputDate::FrmInputDate(QWidget* parent) : QDialog(parent) {
    initBox(this, "FrmInputDate", 268, 173);
    MonthView1 = new QCalendarWidget(this);
    MonthView1->setObjectName(QStringLiteral("MonthView1"));
    MonthView1->setGeometry(4, 8, 180, 158);
    MonthView1->setLocale(QLocale(QLocale::French, QLocale::France));
    MonthView1->setFirstDayOfWeek(Qt::Monday);
    MonthView1->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    MonthView1->setHorizontalHeaderFormat(QCalendarWidget::SingleLetterDayNames);
    MonthView1->setMinimumDate(QDate(1601, 1, 1));
    BtnOK = button(this, "BtnOK", QStringLiteral("&OK"), {192, 8, 69, 23});
    BtnCancel = button(this, "BtnCancel", QStringLiteral("&Annuler"), {192, 40, 69, 23});
    BtnOK->setDefault(true);
    setTabOrder(BtnOK, BtnCancel);
    setTabOrder(BtnCancel, MonthView1);
    connect(BtnOK, &QPushButton::clicked, this, &FrmInputDate::BtnOK_Click);
    connect(BtnCancel, &QPushButton::clicked, this, &FrmInputDate::BtnCancel_Click);
    // A double click on a day (or Enter in the calendar) picks it.
    connect(MonthView1, &QCalendarWidget::activated, this, &FrmInputDate::MonthView1_DateDblClick);
    KorvaneMain::InitFormControls(this);
}

void FrmInputDate::BtnOK_Click() {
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
void FrmInputDate::reject() { BtnCancel_Click(); }

// ---- FrmInputDates -----------------------------------------------------------

FrmInputDates::FrmInputDates(QWidget* parent) : QDialog(parent) {
    initBox(this, "FrmInputDates", 353, 113);
    LblInfo = infoLabel(this, 65);
    Date1 = datePicker(this, "Date1", {8, 88, 161, 19});
    Date2 = datePicker(this, "Date2", {184, 88, 161, 19});
    BtnOK = button(this, "BtnOK", QStringLiteral("&OK"), {288, 8, 57, 23});
    BtnCancel = button(this, "BtnCancel", QStringLiteral("&Annuler"), {288, 36, 57, 23});
    BtnOK->setDefault(true);
    setTabOrder(BtnOK, BtnCancel);
    setTabOrder(BtnCancel, Date1);
    setTabOrder(Date1, Date2);
    connect(BtnOK, &QPushButton::clicked, this, &FrmInputDates::BtnOK_Click);
    connect(BtnCancel, &QPushButton::clicked, this, &FrmInputDates::BtnCancel_Click);
    KorvaneMain::InitFormControls(this);
}

void FrmInputDates::BtnOK_Click() {
    KorvaneMain::InputDate1 = Date1->date().startOfDay();
    KorvaneMain::InputDate2 = Date2->date().startOfDay();
    accept();
}
void FrmInputDates::BtnCancel_Click() {
    KorvaneMain::InputDate1 = KorvaneMain::NoDate;
    KorvaneMain::InputDate2 = KorvaneMain::NoDate;
    QDialog::reject();
}
void FrmInputDates::reject() { BtnCancel_Click(); }

// ---- The procedures ----------------------------------------------------------

namespace KorvaneMain {

QString InputComboBox(const QVariant& prompt, const QVariant& title, const QVariant& def, const QVariant& items) {
    return Trap("KorvaneMain.InputComboBox", Propagate, {prompt, title, def}, [&] {
        FrmInputComboBox box;
        box.setWindowTitle(titleText(title));
        box.LblInfo->setText(Compat::CStr(prompt));
        if (const auto list = qv::TextListValue(items)) box.CmbList->addItems(*list);
        else if (items.isValid() && !(items.typeId() == QMetaType::QString && items.toString().isEmpty()))
            box.CmbList->addItem(Compat::CStr(items));
        box.CmbList->setCurrentIndex(-1);
        box.CmbList->setEditText(optionalText(def));
        InputComboText.clear();
        qv::ShowModal(box);
        return InputComboText;
    });
}

QVariant InputFileBox(const QVariant& prompt, const QVariant& title, const QVariant& def) {
    return Trap("KorvaneMain.InputFileBox", Propagate, {prompt, title, def}, [&] {
        FrmInputFileBox box;
        box.setWindowTitle(titleText(title));
        box.LblInfo->setText(Compat::CStr(prompt));
        box.TxtInput->setPlainText(optionalText(def));
        InputFileText = QVariant();  // null until OK
        qv::ShowModal(box);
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
        qv::ShowModal(box);
        return InputDate1 != NoDate;
    });
}

bool InputDates(const QVariant& prompt, const QVariant& title, const QVariant& def1, const QVariant& def2) {
    return Trap("KorvaneMain.InputDates", Propagate, {prompt, title, def1, def2}, [&] {
        FrmInputDates box;
        box.setWindowTitle(titleText(title));
        box.LblInfo->setText(Compat::CStr(prompt));
        box.Date1->setDate(startDate(def1));
        box.Date2->setDate(startDate(def2));
        InputDate1 = NoDate;
        InputDate2 = NoDate;
        qv::ShowModal(box);
        return !(InputDate1 == NoDate && InputDate2 == NoDate);
    });
}

}  // namespace KorvaneMain
