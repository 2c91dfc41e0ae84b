#pragma once
// The shared entry dialog: a caller describes a short form field by field,
// shows it modally, and reads the values back by field number.
//
//   Saisie dlg;
//   dlg.setWindowTitle("Ajouter un planning");
//   dlg.Add("N° interne", Saisie::ReadOnlyText, nextId);
//   dlg.Add("Date et heure", Saisie::Date, now, 0, "noempty longdate");
//   dlg.Add("Camion", Saisie::DropDownList, {}, 0, "noempty", trucks);
//   dlg.Resize(260);
//   dlg.SetFocusField(dlg.CmbDropDown(3));
//   KorvaneFunctions::ShowModal(dlg);
//   if (dlg.OK()) save(dlg.Value(2).toDateTime(), dlg.Value(3).toString());
//
// Flags are words looked for in the flags text: "noempty" (bold, must not be
// empty), "numeric" (must read as a number), "mustexist" (must be one of the
// list's items), "positive" (a number typed must not be below 0), "longdate"
// (dates shown with the day and month names).
// Refusals on OK go to the status bar through the field-validation procedures
// and keep the dialog open.
#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

// One field as the OK tests see it.
struct SaisieFieldState {
    int type = 0;
    QString flags;
    QString caption;
    QString text;       // the text box's or the combo box's text
    QStringList items;  // the combo box's items
};

// The first field refused by the OK tests: which field-validation procedure
// reports it, and with what.
struct SaisieRefusal {
    enum Kind { Empty /* Erreur */, Invalid /* ErreurInvalide */, Custom /* ErreurPerso */ };
    int field = 0;  // from 1
    Kind kind = Empty;
    QString argument;  // the label (Erreur, ErreurInvalide) or the whole text (ErreurPerso)
    bool operator==(const SaisieRefusal&) const = default;
};

// The OK tests, field by field in order; nothing when every field passes.
std::optional<SaisieRefusal> CheckSaisieFields(const QList<SaisieFieldState>& fields);

class Saisie : public QDialog {
    Q_OBJECT
public:
    enum InputType {
        DisplayText = 0,
        ReadOnlyText = 1,
        Text = 2,
        MultiLineText = 3,
        EditableList = 4,
        DropDownList = 5,
        CheckBox = 6,
        Date = 8,
        Password = 9,
        List = 10,
        TickedList = 11,
    };
    // The outer size of the window is its inner size plus its fixed dialog border.
    static constexpr int FrameWidth = 6;
    static constexpr int FrameHeight = 25;

    explicit Saisie(QWidget* parent = nullptr);

    // Adds the next field and lays the dialog out again. An omitted default is
    // an invalid QVariant; types 0, 3, 6 and 8 need one (type mismatch, 13).
    // Items: a QVariantList or QStringList for the list types; anything else adds nothing.
    void Add(const QString& caption, int inputType, const QVariant& def = QVariant(), qint16 maxLength = 0,
             const QString& flags = QString(), const QVariant& items = QVariant(), qint16 lines = 3);
    // The field's value: text, 0/1 (check box), QDateTime (date), a QStringList
    // of the ticked items or the empty text (ticked list). A number that is no
    // field fails with error 9.
    QVariant Value(qint16 index) const;
    bool OK() const { return m_ok; }
    void Resize(double width);
    void SetFocusField(QWidget* control) { m_focusField = control; }
    // A check of the values run on OK once every field passes its flags; its
    // refusal is reported as the flags' are and keeps the dialog open.
    void SetCheck(std::function<std::optional<SaisieRefusal>()> check) { m_check = std::move(check); }
    // The save, run on OK once the checks pass: a refusal it raises (a value
    // out of its column's domain, a character the site cannot store) is shown
    // and the dialog stays open with what was typed; false from it keeps it
    // open too, having said why.
    void SetSave(std::function<bool()> save) { m_save = std::move(save); }
    QWidget* FocusField() const { return m_focusField; }

    int FieldCount() const { return int(m_fields.size()); }
    // Controls of field k, by family; null when field k is of another family.
    QLabel* Lbl(int index) const;
    QLabel* Label(int index) const;
    QLineEdit* Txt(int index) const;
    QPlainTextEdit* TxtML(int index) const;
    QComboBox* Cmb(int index) const;
    QComboBox* CmbDropDown(int index) const;
    QCheckBox* Chk(int index) const;
    QDateTimeEdit* Dtp(int index) const;
    QListWidget* Lst(int index) const;
    QListWidget* LstChk(int index) const;
    // The input control of field k, whatever its family.
    QWidget* Control(int index) const;

public slots:
    void BtnOK_Click();
    void BtnAnnuler_Click();

protected:
    void reject() override;
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    struct Field {
        int type = 0;
        QLabel* caption = nullptr;
        QWidget* input = nullptr;  // none for an unsupported type
        QString flags;
    };
    const Field& field(int index) const;
    template <typename W>
    W* family(int index, std::initializer_list<int> types) const;
    // Places every field, then the buttons, then sizes the window.
    void ReOrder();
    void focusFieldNow();

    QList<Field> m_fields;
    double m_width = 250;
    bool m_ok = false;
    QPointer<QWidget> m_focusField;
    std::function<std::optional<SaisieRefusal>()> m_check;
    std::function<bool()> m_save;
    QPushButton* m_btnOK;
    QPushButton* m_btnAnnuler;
};
