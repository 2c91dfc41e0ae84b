#pragma once
// The reference tables (components, depots, value lines, tolerances, texts,
// families, EAN quantity codes, manufacturers, trucks, cahiers des charges) share
// one editor: a list of every row, add and change through the entry dialog,
// delete after the table's checks. Each table is a RefTable description; what
// the editors do with it lives here, without widgets, and FrmRefTable shows it.
#include "data/RecordSet.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>

namespace RawMaterials {

// Input kinds of the entry dialog (the dialog's own numbers).
enum FieldType { ReadOnly = 1, Text = 2, MultiLine = 3, DropDown = 5, Check = 6 };

// One field of the entry dialog.
struct Field {
    QString label;
    int type = Text;
    qint16 maxLength = 0;
    QString flags;
    std::function<QStringList()> items;  // list fields: read when the dialog opens
    QVariant addDefault;                 // when adding (a check box takes 0 or 1)
    int column = -1;                     // the list column whose text it starts with when changing
    bool key = false;                    // the record's key: the next key when adding
    // What differs when changing (empty / 0: the same as when adding).
    QString changeLabel;
    int changeType = 0;
    qint16 changeLines = 0;
    // Adding starts from the selected row's column text instead of addDefault.
    bool addFromSelection = false;
};

// A field as the dialog is given it.
struct DialogField {
    QString label;
    int type = Text;
    QVariant value;
    qint16 maxLength = 0;
    QString flags;
    QStringList items;
    qint16 lines = 3;
};

// A column written from a dialog field, through its conversion.
struct Binding {
    QString column;
    int field = 0;  // from 1
    std::function<QVariant(const QVariant&)> convert;
    // A whole number typed in the field, read against the column's domain
    // (KorvaneData::TypedWhole) instead of converted.
    bool whole = false;
};

// One row of the list.
struct Row {
    QStringList cells;  // cells[0] is the key as shown
    QVariant tag;       // the key when the shown text is not (EAN codes)
    bool bold = false;
    qint32 iddepot = 0;  // rows drawn in a depot's colour
};

struct Column {
    QString header;
    double widthMm = 25;
};

// What stops a deletion before anything is asked.
struct Refusal {
    enum Kind { Status /* status bar, icon 6, no refill */, StopBox /* "Suppression impossible" */ };
    Kind kind = Status;
    QString text;
};

// The question asked before a deletion (Yes and No, No the default).
struct Question {
    QString text;
    QString title;
    bool questionIcon = true;
};

// A button of one editor only (Par défaut, Imprimer, Recalculer).
struct ExtraButton {
    QString name;
    QString caption;
    // Runs on the selected row (null when none); true to refill the list.
    std::function<bool(const Row* selected)> run;
};

// A field of the entry dialog refused beyond its flags, and why.
struct FieldRefusal {
    int field = 0;  // from 1
    QString text;
};

struct RefTable {
    // Window, list and table.
    QString form, caption, list, table, key;
    QString listSql;  // Lister's query
    int icon = 9;
    QList<Column> columns;
    std::function<Row(const KorvaneData::RecordSet&)> row;
    std::function<void()> beforeList;  // run before each refill
    bool listerPropagates = true;

    // The entry dialog and the writes.
    QList<Field> fields;
    QList<int> required;  // fields that must be non-empty before anything is written
    // What the values must also hold (values by field, from index 0 for
    // field 1): the dialog stays open on the refusal, nothing is written.
    std::function<std::optional<FieldRefusal>(const QVariantList& values)> check;
    QList<Binding> bindings;
    bool insertWritesKey = false;  // the key typed in field 1 is stored
    int addFocus = 2, changeFocus = 2;
    bool canChange = true;
    QString added, changed, deleted;

    // Deleting.
    bool lastRowProtected = true;
    std::function<std::optional<Refusal>(const Row&)> guard;
    std::function<std::optional<Question>(const Row&)> confirm;
    bool refillAfterNo = true;
    QStringList deleteSql;  // each bound to the row's key (or tag), run in order in one transaction
    bool deleteByTag = false;

    QList<ExtraButton> extraButtons;
    bool closeFirstInTabs = true;  // Fermer first in the tab order, else last
};

// ---- The editors --------------------------------------------------------------

// The descriptions, by window name (FrmCompo, FrmDepot, ...).
const QList<RefTable>& Editors();
const RefTable& Editor(const QString& form);

// ---- What every editor does -----------------------------------------------

inline const QString LastRowText = QStringLiteral("Vous ne pouvez pas supprimer le dernier élément de la liste.");

// Every row of the table, as Lister shows it.
QList<Row> ListRows(const RefTable& t);
// The dialog's fields for adding (selected: the list's selected row, if any)
// or for changing the selected row.
QList<DialogField> DialogFields(const RefTable& t, bool adding, const Row* selected);
// Writes what the confirmed dialog holds (values by field, from index 0 for
// field 1). False when a required value is empty or the table's check
// refuses the values: nothing is written.
// A value the table keeps once (a typed key, a name or code under a unique
// index) already there refuses the add (KorvaneData::RefusAutrePoste), read
// again when another workstation's add of the same value went first.
bool Add(const RefTable& t, const QVariantList& values);
QString ValueTakenText(const QString& label, const QString& value);
QString ValueTakenMeanwhileText(const QString& label, const QString& value);
// The change is decided from the row as the list showed it (`shown`): under
// the row's lock it is listed again, and when another workstation deleted or
// changed it meanwhile nothing is written and the save is refused
// (KorvaneData::RefusAutrePoste). A row's flags that gate later actions (a
// truck's or a cahier des charges' full emptying, a truck shown) are thus
// never written over unseen.
bool Change(const RefTable& t, const QVariantList& values, const Row& shown);
inline const QString RowChangedText =
    QStringLiteral("Un autre poste vient de modifier cet élément : vos modifications n'ont pas été enregistrées.");
// What stops the deletion of the selected row among rowCount rows, if anything.
std::optional<Refusal> CheckDelete(const RefTable& t, int rowCount, const Row& selected);
// The question to ask first, if any.
std::optional<Question> DeleteQuestion(const RefTable& t, const Row& selected);
// Deletes the row, its own row locked and what stops it checked again first
// (a use added, or the row deleted, by another workstation since
// CheckDelete): that refusal then, nothing deleted.
std::optional<Refusal> Delete(const RefTable& t, const Row& selected);
// The same, decided from the question the user answered (`asked`, none when
// none was asked): a question that reads otherwise under the lock (a client
// or formula given this row meanwhile, whose links the deletion would take
// away) refuses the deletion, nothing deleted.
std::optional<Refusal> Delete(const RefTable& t, const Row& selected, const std::optional<Question>& asked);
inline const QString RowNowUsedText =
    QStringLiteral("Un autre poste vient d'associer cet élément à d'autres fiches : il n'a pas été supprimé.");
inline const QString RowGoneText = QStringLiteral("Cet élément vient d'être supprimé par un autre poste.");

// ---- Conversions of dialog values ------------------------------------------

QVariant AsText(const QVariant& v);
// A check box: '1' ticked, '0' not.
QVariant AsFlag(const QVariant& v);
// The field's typed whole number for `column`: a fraction, a text that is
// no number or one outside the column's domain is refused with its label.
inline Binding AsWhole(const char* column, int field) { return {QString::fromLatin1(column), field, nullptr, true}; }
// The position of a name in a list, as text; "0" when it is not there.
QString NumberOf(const QStringList& list, const QString& name);
// The name at a stored number (read with a "0" in front); empty out of range.
QString NameAt(const QStringList& list, const QVariant& stored);

// "oui" for '1', "non" otherwise.
QString OuiNon(const QVariant& flag);

// ---- Lists of the editors ----------------------------------------------------

// The 16 colour names of the depots, numbered from 0.
QStringList FillColours();
// The feed-designation text categories.
QStringList ComplementTypes();
// The manufacturer's number kinds.
QStringList FabricantTypes();

// The workstation's default depot as Lister reads it: 0 when none was chosen.
qint32 DefaultDepot();
void SetDefaultDepot(const QString& iddepot);

}  // namespace RawMaterials
