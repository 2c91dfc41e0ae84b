/*
 * Builds an entry form at run time, checks what was typed and hands the values back. Add creates
 * one field's caption and input, appends them to m_fields and has ReOrder lay out the whole form
 * again. Fields are numbered from 1, and Value and the typed accessors reach them by that number.
 * OK copies the fields into plain states for CheckSaisieFields, then asks m_check and m_save where
 * they are set; the dialog is accepted only when nothing refuses.
 */
#include "shell/Saisie.h"

#include "base/Compat.h"
#include "base/EntryNumbers.h"
#include "base/DialogValues.h"
#include "base/ErrorHandler.h"
#include "base/KvError.h"
#include "shell/CtlDate.h"
#include "shell/ListUtils.h"
#include "shell/FieldValidation.h"
#include "shell/ShellUtils.h"
#include "base/TextUtils.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtMath>

using KorvaneFunctions::LogMsgBox;

namespace {

// Flags are words looked for inside one text, as in "noempty numeric", with case respected. No
// word may be part of another, or setting one would set both.
const QString kNoEmpty = QStringLiteral("noempty");
const QString kNumeric = QStringLiteral("numeric");
const QString kMustExist = QStringLiteral("mustexist");
const QString kPositive = QStringLiteral("positive");
const QString kLongDate = QStringLiteral("longdate");

// Sizes of the control families.
constexpr int kCaptionTop = -8;  // the caption template's top: starts the row arithmetic
constexpr int kCaptionHeight = 13;
constexpr int kDisplayHeight = 14;
constexpr int kFieldHeight = 21;
constexpr int kCheckHeight = 17;
constexpr int kButtonWidth = 89;
constexpr int kButtonHeight = 25;
constexpr int kMargin = 8;

// Shared by the checks and by BtnOK_Click, which fills in the text of these types; a type tested
// but not filled in would always look empty.
bool isTextType(int type) {
    return type == Saisie::ReadOnlyText || type == Saisie::Text || type == Saisie::Password ||
           type == Saisie::MultiLineText;
}
bool isComboType(int type) { return type == Saisie::EditableList || type == Saisie::DropDownList; }

// Callers use the value right after the call, so this must not return.
[[noreturn]] void typeMismatch() { KorvaneFunctions::Raise(KorvaneFunctions::Err::TypeMismatch, QStringLiteral("Type incompatible")); }

// An invalid variant means that no default was given. Display and multi-line fields insist on one;
// single-line fields do without.
QString requiredText(const QVariant& def) {
    if (!def.isValid()) typeMismatch();
    return KorvaneFunctions::CStr(def);
}

// Only reports: the caller goes on after the message.
void unsupported(const char* where) {
    LogMsgBox(QStringLiteral("Saisie.%1.InputType : paramètre non supporté").arg(QLatin1String(where)),
              QStringLiteral("Erreur"), QString());
}

// A multi-line box holds no more than its maximum length.
void limitLength(QPlainTextEdit* edit, int maxLength) {
    if (maxLength <= 0) return;
    // QPlainTextEdit has no maximum length of its own, so the surplus is cut after each change.
    // With edit as the context object, the connection ends with the box.
    QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [edit, maxLength] {
        const QString text = edit->toPlainText();
        // Also ends the nested call: setPlainText below emits textChanged again, and by then the
        // text fits.
        if (text.size() <= maxLength) return;
        QTextCursor cursor = edit->textCursor();
        // Replacing the text sends the cursor to the start, so its place is kept. With a limit of
        // 10, a letter typed at position 3 leaves the cursor at 4 and the last letter drops off.
        // The minimum keeps the position inside the shortened text.
        const int pos = qMin(cursor.position(), maxLength);
        edit->setPlainText(text.left(maxLength));
        cursor = edit->textCursor();
        cursor.setPosition(pos);
        edit->setTextCursor(cursor);
    });
}

void setBold(QWidget* w) {
    QFont f = w->font();
    f.setBold(true);
    w->setFont(f);
}

}  // namespace

// Works on plain copies of the fields and needs no widget. The first refusal in field order wins,
// and within a field the order of the tests decides which message appears. The positive test takes
// text that cannot be read as a number for 0 and lets it pass, so only numeric refuses such text.
std::optional<SaisieRefusal> CheckSaisieFields(const QList<SaisieFieldState>& fields) {
    for (int i = 0; i < fields.size(); ++i) {
        const SaisieFieldState& f = fields[i];
        const int n = i + 1;
        const QString label = QStringLiteral("Le champ '") + f.caption + QStringLiteral("'");
        // Labels, ticks, dates and lists are not tested, nor is the type -1 that BtnOK_Click gives
        // to a field without input.
        if (!isTextType(f.type) && !isComboType(f.type)) continue;
        // The match is exact: with "Paris" in the list, "paris" is refused.
        if (isComboType(f.type) && f.flags.contains(kMustExist) && !f.items.contains(f.text, Qt::CaseSensitive))
            return SaisieRefusal{n, SaisieRefusal::Invalid, label};
        if (f.flags.contains(kNumeric) && !KorvaneFunctions::IsTypedNumber(f.text))
            return SaisieRefusal{n, SaisieRefusal::Custom, label + QStringLiteral(" doit être un nombre")};
        // Unsigned columns: a negative number would be stored as whatever the server makes of it.
        if (f.flags.contains(kPositive) && KorvaneFunctions::ReadNumber(f.text).value_or(0) < 0)
            return SaisieRefusal{n, SaisieRefusal::Custom, label + QStringLiteral(" doit être un nombre positif")};
        // A blank counts as filled in, since nothing is trimmed. The argument here is the bare
        // caption, unlike the sentences of the other refusals.
        if (f.flags.contains(kNoEmpty) && f.text.isEmpty()) return SaisieRefusal{n, SaisieRefusal::Empty, f.caption};
    }
    return std::nullopt;
}

Saisie::Saisie(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Saisie"));
    setWindowTitle(QStringLiteral("Saisie"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);

    // Both buttons must exist before the first field: Add hangs the tab order on them and ReOrder
    // moves them.
    m_btnOK = new QPushButton(QStringLiteral("&OK"), this);
    m_btnOK->setObjectName(QStringLiteral("BtnOK"));
    setBold(m_btnOK);
    m_btnOK->setDefault(true);
    m_btnAnnuler = new QPushButton(QStringLiteral("&Annuler"), this);
    m_btnAnnuler->setObjectName(QStringLiteral("BtnAnnuler"));
    // Otherwise this button would become the default when focused, and Enter would cancel instead
    // of confirming.
    m_btnAnnuler->setAutoDefault(false);
    m_btnOK->resize(kButtonWidth, kButtonHeight);
    // The left edge is final; ReOrder changes only the height at which this button stands.
    m_btnAnnuler->setGeometry(kMargin, 0, kButtonWidth, kButtonHeight);
    connect(m_btnOK, &QPushButton::clicked, this, &Saisie::BtnOK_Click);
    connect(m_btnAnnuler, &QPushButton::clicked, this, &Saisie::BtnAnnuler_Click);

    KorvaneMain::InitFormControls(this);
    ReOrder();
}

// Appends one field, whose number is the count so far plus one and appears in the widget names, as
// in "Txt(3)". maxLength limits the text fields but chooses the display format of a date; lines
// sets the height of multi-line boxes and lists only.
void Saisie::Add(const QString& caption, int inputType, const QVariant& def, qint16 maxLength, const QString& flags,
                 const QVariant& items, qint16 lines) {
    const bool bold = flags.contains(kNoEmpty);
    const int n = int(m_fields.size()) + 1;
    const QStringList itemTexts = KorvaneFunctions::TextListValue(items).value_or(QStringList());

    Field f;
    f.type = inputType;
    f.flags = flags;
    f.caption = new QLabel(caption, this);
    f.caption->setObjectName(QStringLiteral("Lbl(%1)").arg(n));
    f.caption->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    if (bold) setBold(f.caption);
    f.caption->show();

    auto named = [n](QWidget* w, const char* familyName) {
        w->setObjectName(QStringLiteral("%1(%2)").arg(QLatin1String(familyName)).arg(n));
        return w;
    };

    switch (inputType) {
    case DisplayText: {
        auto* label = new QLabel(requiredText(def), this);
        f.input = named(label, "Label");
        break;
    }
    case ReadOnlyText:
    case Text:
    case Password: {
        auto* edit = new QLineEdit(this);
        named(edit, "Txt");
        if (def.isValid()) edit->setText(KorvaneFunctions::CStr(def));
        // Set after the text, so a default that is too long is cut. Zero or less means QLineEdit's
        // usual limit.
        edit->setMaxLength(maxLength > 0 ? maxLength : 32767);
        if (inputType == ReadOnlyText) {
            edit->setEnabled(false);
            QPalette p = edit->palette();
            // The field is disabled, so the colour must go into the Disabled group; it makes the
            // box blend into the window.
            p.setColor(QPalette::Disabled, QPalette::Base, palette().color(QPalette::Window));
            edit->setPalette(p);
        }
        if (inputType == Password) {
            edit->setEchoMode(QLineEdit::Password);
            // 42 is the asterisk.
            edit->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
        }
        // Lets eventFilter select the text when the field gets the focus.
        edit->installEventFilter(this);
        f.input = edit;
        break;
    }
    case MultiLineText: {
        auto* edit = new QPlainTextEdit(this);
        named(edit, "TxtML");
        edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        // Tab leads to the next field instead of being typed into the text.
        edit->setTabChangesFocus(true);
        edit->setPlainText(requiredText(def));
        // Connected after the default is in, so a longer default stays whole until the first
        // change.
        limitLength(edit, maxLength);
        // Only the height matters here, as ReOrder sets the width again but keeps this height: 3
        // lines give 53 pixels.
        edit->resize(qRound(m_width), lines * 16 + 5);
        f.input = edit;
        break;
    }
    case EditableList:
    case DropDownList: {
        auto* combo = new QComboBox(this);
        named(combo, inputType == EditableList ? "Cmb" : "CmbDropDown");
        if (inputType == EditableList) {
            combo->setEditable(true);
            // Enter would otherwise add the typed text to the list, and the mustexist check, which
            // reads the list from the box, would then find it.
            combo->setInsertPolicy(QComboBox::NoInsert);
            combo->setCompleter(nullptr);  // a typed text stays as typed
        }
        combo->addItems(itemTexts);
        // Filling the list selects its first entry; this undoes it, so that a field without
        // default starts empty.
        combo->setCurrentIndex(-1);
        // An editable list shows its default even when no item matches; a drop-down list then
        // stays without a selection.
        if (def.isValid() && !def.isNull()) {
            const QString text = KorvaneFunctions::CStr(def);
            if (inputType == EditableList) combo->setEditText(text);
            else if (int i = combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive); i >= 0)
                combo->setCurrentIndex(i);
        }
        f.input = combo;
        break;
    }
    case CheckBox: {
        if (!def.isValid()) typeMismatch();
        const qint16 state = KorvaneFunctions::CInt(def);
        // A tick box has two states here: numbers other than 0 and 1 raise an error.
        if (state != 0 && state != 1) KorvaneFunctions::Raise(380, QStringLiteral("Valeur de propriété non valide"));
        auto* check = new QCheckBox(this);
        named(check, "Chk");
        check->setChecked(state == 1);
        f.input = check;
        break;
    }
    case Date: {
        const auto value = KorvaneFunctions::DateTimeValue(def);
        if (!value) typeMismatch();
        auto* picker = new KorvaneMain::CtlDate(this);
        named(picker, "Dtp");
        picker->setLocale(QLocale(QLocale::French, QLocale::France));
        picker->setCalendarPopup(true);
        // The limits come before the value, because the picker holds what it is given within its
        // range.
        picker->setMinimumDateTime(QDateTime(QDate(1601, 1, 1), QTime(0, 0)));
        picker->setMaximumDateTime(QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59)));
        QString format;
        // For a date, maxLength is a choice of format and not a length.
        switch (maxLength) {
        case 6: format = QStringLiteral("HH:mm:ss"); break;
        case 8: format = QStringLiteral("dd/MM/yyyy"); break;
        case 12: format = QStringLiteral("dd/MM/yyyy HH:mm"); break;
        case 14: format = QStringLiteral("dd/MM/yyyy HH:mm:ss"); break;
        default: format = QStringLiteral("dd/MM/yyyy"); break;  // the custom format with no text of its own
        }
        // The long form replaces the format for lengths such as 12 or 14; 6 and 8 keep their
        // time-only and date-only forms.
        if (flags.contains(kLongDate) && maxLength != 6 && maxLength != 8)
            format = QStringLiteral("dddd dd MMM yyyy  -  HH:mm");
        picker->setDisplayFormat(format);
        picker->setDateTime(*value);
        f.input = picker;
        break;
    }
    case List:
    case TickedList: {
        auto* list = new QListWidget(this);
        named(list, inputType == List ? "Lst" : "LstChk");
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        list->resize(qRound(m_width), inputType == List ? lines * 13 + 4 : lines * 15 + 4);
        const QStringList wanted = KorvaneFunctions::TextListValue(def).value_or(QStringList());
        for (const QString& text : itemTexts) {
            auto* item = new QListWidgetItem(text, list);
            if (inputType == TickedList) {
                item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
                // Compared by exact text, so two items with the same text are both ticked.
                item->setCheckState(wanted.contains(text) ? Qt::Checked : Qt::Unchecked);
            } else if (wanted.contains(text)) {
                item->setSelected(true);
            }
        }
        if (list->count() > 0) list->setCurrentRow(0);
        f.input = list;
        break;
    }
    default:
        // The caption is still added without an input, so the fields after it keep their numbers.
        unsupported("Add");
        break;
    }

    if (f.input) {
        f.input->setProperty("flags", flags);
        if (bold) setBold(f.input);
        f.input->show();
        // Searches backwards for the nearest field that has an input, since an unsupported one has
        // none. The chain grows at its end: after three fields it runs 1, 2, 3, OK, Annuler.
        QWidget* previous = m_btnOK;
        for (auto it = m_fields.crbegin(); it != m_fields.crend(); ++it)
            if (it->input) {
                previous = it->input;
                break;
            }
        if (previous == m_btnOK) setTabOrder(f.input, m_btnOK);
        else setTabOrder(previous, f.input);
        setTabOrder(f.input, m_btnOK);
        setTabOrder(m_btnOK, m_btnAnnuler);
    }
    f.caption->setProperty("inputType", QString::number(inputType));
    m_fields.append(f);
    // The constructor's call came before these widgets existed.
    KorvaneMain::InitFormControls(this);
    ReOrder();
}

// Places everything afresh in two passes, because the inputs start to the right of the widest
// caption and a new caption can shift them all. It relies only on m_fields and m_width, so it can
// be called at any time.
void Saisie::ReOrder() {
    int y = kCaptionTop;
    int widest = 0;
    for (const Field& f : m_fields) {
        f.caption->adjustSize();
        widest = qMax(widest, f.caption->width());
    }
    const int x = widest + 16;
    const int w = qRound(m_width);

    for (const Field& f : m_fields) {
        // Rows are 24 pixels apart: the first caption is at -8 + 24 = 16, the second at 40.
        y += 24;
        f.caption->setGeometry(kMargin, y, f.caption->width(), qMax(kCaptionHeight, f.caption->height()));
        switch (f.type) {
        case DisplayText: f.input->setGeometry(x, y, w, qMax(kDisplayHeight, f.input->sizeHint().height())); break;
        case ReadOnlyText:
        case Text:
        case Password:
        case EditableList:
        case DropDownList:
        case Date: f.input->setGeometry(x, y - 4, w, kFieldHeight); break;
        case CheckBox: f.input->setGeometry(x, y, w, kCheckHeight); break;
        case MultiLineText:
        case List:
        case TickedList:
            f.input->setGeometry(x, y - 4, w, f.input->height());
            // Moves y so that the next row clears the tall box. With y = 16 and a height of 53,
            // the box spans 12 to 65 and y becomes 50; the next caption is at 74 and its box at
            // 70.
            y = qRound(double(f.input->height()) + y - 19);
            break;
        default: unsupported("ReOrder"); break;
        }
    }

    const int outerWidth = widest + w + 28;
    // setFixedSize takes the size without the window frame, so the frame's share is subtracted
    // from the outer measures.
    const int innerWidth = outerWidth - FrameWidth;
    m_btnAnnuler->move(m_btnAnnuler->x(), y + 28);
    m_btnOK->move(innerWidth - m_btnOK->width() - kMargin, m_btnAnnuler->y());
    const int outerHeight = m_btnAnnuler->y() + m_btnAnnuler->height() + 38;
    setFixedSize(innerWidth, outerHeight - FrameHeight);
}

void Saisie::Resize(double width) {
    // The width is that of the inputs, not of the window, which follows from it.
    m_width = width;
    ReOrder();
}

const Saisie::Field& Saisie::field(int index) const {
    // Raises an error for a wrong number, where the typed accessors answer with a null pointer.
    if (index < 1 || index > m_fields.size())
        KorvaneFunctions::RaiseOutOfRange();
    return m_fields[index - 1];
}

// The kind of value depends on the field: text, 0 or 1 as a qint16, a date and time, or a list of
// texts. Each case calls the accessor of its own type, so the pointer it gets is not null.
QVariant Saisie::Value(qint16 index) const {
    const Field& f = field(index);
    switch (f.type) {
    case DisplayText: return Label(index)->text();
    case ReadOnlyText:
    case Text:
    case Password: return Txt(index)->text();
    case MultiLineText: return TxtML(index)->toPlainText();
    case EditableList: return Cmb(index)->currentText();
    case DropDownList: return CmbDropDown(index)->currentText();
    case CheckBox: return QVariant::fromValue<qint16>(Chk(index)->isChecked() ? 1 : 0);
    // Add makes a CtlDate for each date field, so the cast holds; it is there so that dateTime is
    // looked up in CtlDate first.
    case Date: return static_cast<const KorvaneMain::CtlDate*>(Dtp(index))->dateTime();
    case List: {
        QListWidgetItem* item = Lst(index)->currentItem();
        return item ? item->text() : QString();
    }
    case TickedList: {
        QStringList ticked;
        const QListWidget* list = LstChk(index);
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->checkState() == Qt::Checked) ticked << list->item(i)->text();
        // With nothing ticked the result is an empty text, not an empty list, so callers must
        // expect both kinds.
        if (ticked.isEmpty()) return QString();
        return ticked;
    }
    default: unsupported("Value"); return QVariant();
    }
}

// Null when the number is out of range or the field is of another type, so a caller can probe a
// field without raising an error.
template <typename W>
W* Saisie::family(int index, std::initializer_list<int> types) const {
    if (index < 1 || index > m_fields.size()) return nullptr;
    const Field& f = m_fields[index - 1];
    for (int t : types)
        if (f.type == t) return qobject_cast<W*>(f.input);
    return nullptr;
}

// The caption of a field of whatever type, while Label is the input of a display field.
QLabel* Saisie::Lbl(int index) const {
    return index >= 1 && index <= m_fields.size() ? m_fields[index - 1].caption : nullptr;
}
QLabel* Saisie::Label(int index) const { return family<QLabel>(index, {DisplayText}); }
QLineEdit* Saisie::Txt(int index) const { return family<QLineEdit>(index, {ReadOnlyText, Text, Password}); }
QPlainTextEdit* Saisie::TxtML(int index) const { return family<QPlainTextEdit>(index, {MultiLineText}); }
QComboBox* Saisie::Cmb(int index) const { return family<QComboBox>(index, {EditableList}); }
QComboBox* Saisie::CmbDropDown(int index) const { return family<QComboBox>(index, {DropDownList}); }
QCheckBox* Saisie::Chk(int index) const { return family<QCheckBox>(index, {CheckBox}); }
QDateTimeEdit* Saisie::Dtp(int index) const { return family<QDateTimeEdit>(index, {Date}); }
QListWidget* Saisie::Lst(int index) const { return family<QListWidget>(index, {List}); }
QListWidget* Saisie::LstChk(int index) const { return family<QListWidget>(index, {TickedList}); }
// Null for an unsupported type as well as for a wrong number.
QWidget* Saisie::Control(int index) const {
    return index >= 1 && index <= m_fields.size() ? m_fields[index - 1].input : nullptr;
}

void Saisie::BtnOK_Click() {
    // Comes before the other checks; when it fails, nothing is collected and the dialog stays
    // open.
    if (!KorvaneMain::DatesExist(this)) return;
    QList<SaisieFieldState> states;
    for (int i = 1; i <= m_fields.size(); ++i) {
        const Field& f = m_fields[i - 1];
        SaisieFieldState s{f.type, f.flags, f.caption->text(), {}, {}};
        if (!f.input) s.type = -1;  // unsupported: never tested
        else if (isTextType(f.type)) s.text = Value(qint16(i)).toString();
        else if (auto* combo = qobject_cast<QComboBox*>(f.input); combo && isComboType(f.type)) {
            s.text = combo->currentText();
            for (int k = 0; k < combo->count(); ++k) s.items << combo->itemText(k);
        }
        states << s;
    }
    // m_check runs only once the built-in tests have passed, so it may rely on them.
    std::optional<SaisieRefusal> refusal = CheckSaisieFields(states);
    if (!refusal && m_check) refusal = m_check();
    if (refusal) {
        // A refusal from m_check must also carry a field number between 1 and the number of
        // fields.
        QWidget* control = m_fields[refusal->field - 1].input;
        switch (refusal->kind) {
        case SaisieRefusal::Empty: KorvaneMain::Erreur(control, refusal->argument); break;
        case SaisieRefusal::Invalid: KorvaneMain::ErreurInvalide(control, refusal->argument); break;
        case SaisieRefusal::Custom: KorvaneMain::ErreurPerso(control, refusal->argument); break;
        }
        return;
    }
    if (m_save) {
        // Starts as false, so a save cut short by an error that Trap handles leaves the dialog
        // open with its values.
        bool saved = false;
        KorvaneFunctions::Trap("Saisie.BtnOK_Click", KorvaneFunctions::Report, {}, [&] { saved = m_save(); });
        if (!saved) return;
    }
    // Set before accept, which ends the modal loop and lets the caller go on.
    m_ok = true;
    accept();
}

void Saisie::BtnAnnuler_Click() {
    m_ok = false;
    // Names the base class on purpose: reject is overridden to call this method, and a plain call
    // would recurse without end.
    QDialog::reject();
}

// Escape and the title-bar close answer as Annuler does.
void Saisie::reject() { BtnAnnuler_Click(); }

void Saisie::focusFieldNow() {
    // A field asked for through m_focusField wins; if it is disabled, the focus is not moved.
    // Otherwise the first input able to take the focus is chosen, which passes over labels and the
    // disabled read-only fields.
    QWidget* target = m_focusField;
    if (!target)
        for (const Field& f : m_fields)
            if (f.input && f.input->isEnabled() && f.input->focusPolicy() != Qt::NoFocus) {
                target = f.input;
                break;
            }
    if (target && target->isEnabled()) target->setFocus(Qt::OtherFocusReason);
}

bool Saisie::event(QEvent* e) {
    // The dialog handles the event first, so that its own choice of focus does not override the
    // one made below.
    const bool handled = QDialog::event(e);
    if (e->type() == QEvent::Show) focusFieldNow();
    else if (e->type() == QEvent::WindowActivate && m_focusField) focusFieldNow();
    return handled;
}

bool Saisie::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::FocusIn)
        if (auto* edit = qobject_cast<QLineEdit*>(watched)) KorvaneMain::SelectAllText(edit);
    // The event is not consumed, so the edit still handles its own focus change.
    return QDialog::eventFilter(watched, e);
}
