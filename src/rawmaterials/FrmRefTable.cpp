/*
 * One window class serves several reference tables: a RefTable describes the columns, buttons and
 * texts, and the functions taking that table read and change the data. Lister is the centre: it
 * reads the rows into m_rows, builds one list item per row and stores the row's index in the item.
 * The button handlers go back from the current item to its row, run a dialog, a deletion or an
 * extra action, and then call Lister again. As each refill replaces m_rows, whatever must outlive
 * it is copied first. Work that can fail runs inside Trap under the form and procedure name.
 */
#include "rawmaterials/FrmRefTable.h"

#include "base/Conflict.h"
#include "base/ErrorHandler.h"
#include "data/Transaction.h"
#include "base/SettingsFiles.h"
#include "base/UiServices.h"
#include "shell/CommandRegistry.h"
#include "shell/DeclaredLists.h"
#include "shell/FrmKorvaneMain.h"
#include "shell/ListUtils.h"
#include "shell/Saisie.h"
#include "base/Status.h"
#include "shell/StatusBar.h"
#include "shell/WindowProcs.h"
#include "shelldb/DbListUtils.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using KorvaneFunctions::Propagate;
using KorvaneFunctions::Report;
using KorvaneFunctions::Trap;
using KorvaneFunctions::StatusText;
using namespace RawMaterials;

namespace {

// Holds the item's index in m_rows. The position in the list can't serve for this, because sorting
// moves the items while m_rows keeps its order.
constexpr int RowIndexRole = Qt::UserRole + 10;
// Column widths are given in millimetres and converted at 96 pixels per inch of 25.4 mm.
constexpr double PixelsPerMm = 96.0 / 25.4;

// The status icon of the main window's list, or the shipped picture without one.
QIcon statusIcon(int number) {
    if (FrmKorvaneMain* main = FrmKorvaneMain::instance()) {
        const QPixmap p = main->ImgLstStatus.value(number);
        if (!p.isNull()) return QIcon(p);
    }
    // The number is padded to two digits and the key loses its first character and its capitals:
    // number 3 with a key "XAbc" gives "03-abc.png".
    const QString path =
        KorvaneFunctions::GetFilePath(QStringLiteral("Icons/Status/%1-%2.png")
                        .arg(number, 2, 10, QLatin1Char('0'))
                        .arg(KorvaneMain::StatusIconKeys().value(number).mid(1).toLower()),
                    false);
    // Without a picture the rows get a null icon, and the list still fills.
    return path.isEmpty() ? QIcon() : QIcon(path);
}

QPushButton* button(QWidget* parent, const QString& name, const QString& caption) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    b->setMinimumWidth(96);
    return b;
}

}  // namespace

// Builds the controls in the order the table gives, then loads the rows last, since Lister needs
// the finished list and header. BtnModifier is created only when the table allows changes, so each
// use of it here is tested.
FrmRefTable::FrmRefTable(const RefTable& table, QWidget* parent) : QWidget(parent), m_table(table) {
    setObjectName(table.form);
    setWindowTitle(table.caption);
    // Closing deletes the object, so the window must be created with new, as the factory in
    // InstallReferenceEditors does.
    setAttribute(Qt::WA_DeleteOnClose);

    Lst = new QTreeWidget(this);
    Lst->setObjectName(table.list);
    Lst->setRootIsDecorated(false);
    Lst->setUniformRowHeights(true);
    Lst->setAllColumnsShowFocus(true);
    QStringList headers;
    for (const Column& c : table.columns) headers << c.header;
    Lst->setHeaderLabels(headers);
    // Adding 0.5 before the cut to int rounds to the nearest pixel: 30 mm is 113.39 and gives 113,
    // 40 mm is 151.18 and gives 151.
    for (int i = 0; i < table.columns.size(); ++i) Lst->setColumnWidth(i, int(table.columns[i].widthMm * PixelsPerMm + 0.5));
    KorvaneMain::FitHeaderTexts(Lst->header());
    // Summed from the list after FitHeaderTexts, not from the table, so that the window size
    // follows the widths really in force.
    int width = 0;
    for (int i = 0; i < table.columns.size(); ++i) width += Lst->columnWidth(i);
    // The header sends sectionClicked only while its sections are clickable; sorting by column
    // depends on it.
    Lst->header()->setSectionsClickable(true);

    BtnAjouter = button(this, QStringLiteral("BtnAjouter"), QStringLiteral("&Ajouter..."));
    if (table.canChange) BtnModifier = button(this, QStringLiteral("BtnModifier"), QStringLiteral("&Modifier..."));
    BtnSupprimer = button(this, QStringLiteral("BtnSupprimer"), QStringLiteral("&Supprimer"));
    for (const ExtraButton& e : table.extraButtons) ExtraButtons << button(this, e.name, e.caption);
    BtnFermer = button(this, QStringLiteral("BtnFermer"), QStringLiteral("&Fermer"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BtnAjouter);
    if (BtnModifier) buttons->addWidget(BtnModifier);
    buttons->addWidget(BtnSupprimer);
    for (QPushButton* b : ExtraButtons) buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(BtnFermer);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(6);
    layout->addWidget(Lst, 1);
    layout->addLayout(buttons);
    // Forty pixels are added to the columns, with 460 as the least width: columns of 400 give 460,
    // columns of 500 give 540.
    m_designSize = QSize(qMax(width + 40, 460), 360);
    resize(m_designSize);

    // Tab order: Fermer first (or last), then the buttons as they stand.
    QList<QWidget*> order;
    order << BtnAjouter;
    if (BtnModifier) order << BtnModifier;
    order << BtnSupprimer;
    for (QPushButton* b : ExtraButtons) order << b;
    if (table.closeFirstInTabs) order.prepend(BtnFermer);
    else order << BtnFermer;
    for (int i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);

    connect(BtnAjouter, &QPushButton::clicked, this, &FrmRefTable::BtnAjouter_Click);
    if (BtnModifier) connect(BtnModifier, &QPushButton::clicked, this, &FrmRefTable::BtnModifier_Click);
    connect(BtnSupprimer, &QPushButton::clicked, this, &FrmRefTable::BtnSupprimer_Click);
    connect(BtnFermer, &QPushButton::clicked, this, &FrmRefTable::BtnFermer_Click);
    // ExtraButtons was filled in the order of table.extraButtons, so one index serves both. It is
    // captured by value because the loop variable is gone when the click comes.
    for (int i = 0; i < ExtraButtons.size(); ++i)
        connect(ExtraButtons[i], &QPushButton::clicked, this, [this, i] { runExtra(i); });
    connect(Lst->header(), &QHeaderView::sectionClicked, this, &FrmRefTable::Lst_ColumnClick);
    connect(Lst, &QTreeWidget::itemDoubleClicked, this, &FrmRefTable::Lst_DblClick);

    Form_Load();
}

// Returns the bytes by value. Callers pass constData() of this temporary straight to Trap, where
// it lives until the whole call ends; a pointer kept in a variable would dangle.
QByteArray FrmRefTable::source(const char* procedure) const {
    return (m_table.form + QLatin1Char('.') + QLatin1String(procedure)).toUtf8();
}

void FrmRefTable::Form_Load() {
    Trap(source("Form_Load").constData(), Report, {}, [&] {
        KorvaneMain::InitForm(this);
        Lister();
    });
}

// Refills the list from the data and selects the first row. Pointers from rowOf or selectedRow are
// invalid afterwards. The table decides whether a failure is reported here or passed to the
// caller, whose own Trap then gets it.
void FrmRefTable::Lister() {
    Trap(source("Lister").constData(), m_table.listerPropagates ? Propagate : Report, {}, [&] {
        Lst->clear();
        m_rows = ListRows(m_table);
        const QIcon icon = statusIcon(m_table.icon);
        for (int i = 0; i < m_rows.size(); ++i) {
            const Row& r = m_rows[i];
            auto* item = new QTreeWidgetItem(Lst, r.cells);
            item->setIcon(0, icon);
            item->setData(0, RowIndexRole, i);
            item->setData(0, KorvaneMain::TagRole, r.tag);
            if (r.bold) KorvaneMain::SetListItemStyle(item, 0, true, false);
            // An iddepot of 0 leaves the row in its normal colour.
            if (r.iddepot) ShellDb::SetLigneColorWithDepot(item, r.iddepot);
        }
        // A sort chosen on a column header stays in force.
        if (m_sorted)
            KorvaneMain::SortListViewBy(Lst, Lst->header()->sortIndicatorSection(),
                                             Lst->header()->sortIndicatorOrder());
        // Done after the sort, so the selected row is the one shown at the top. An empty list
        // keeps no current item.
        if (Lst->topLevelItemCount() > 0) Lst->setCurrentItem(Lst->topLevelItem(0));
    });
}

// Gives nullptr for no item or an index outside m_rows. The result points into m_rows, so copy the
// row before anything that calls Lister.
const Row* FrmRefTable::rowOf(const QTreeWidgetItem* item) const {
    if (!item) return nullptr;
    const int i = item->data(0, RowIndexRole).toInt();
    return i >= 0 && i < m_rows.size() ? &m_rows[i] : nullptr;
}

const Row* FrmRefTable::selectedRow() const { return rowOf(Lst->currentItem()); }

// Serves both adding and changing. Adding works without a selection, while changing without one
// returns before any dialog opens. The list is read again even when the dialog was cancelled.
void FrmRefTable::runDialog(bool adding) {
    const Row* selected = selectedRow();
    if (!adding && (Lst->topLevelItemCount() == 0 || !selected)) return;
    // The row the dialog starts from, as the list showed it: the change is decided from it.
    const std::optional<Row> shown = selected ? std::optional<Row>(*selected) : std::nullopt;
    const QList<DialogField> fields = DialogFields(m_table, adding, selected);
    QVariantList values;
    bool confirmed = false;
    {
        Saisie dlg(this);
        const auto typed = [&] {
            QVariantList out;
            // Dialog fields count from 1 and the list from 0: field 1 lands in out[0].
            for (int i = 1; i <= fields.size(); ++i) out << dlg.Value(qint16(i));
            return out;
        };
        for (const DialogField& f : fields)
            dlg.Add(f.label, f.type, f.value, f.maxLength, f.flags,
                    f.type == DropDown ? QVariant(f.items) : QVariant(), f.lines);
        // The focus can be set only once the loop has added the fields, because Control looks one
        // up by number.
        dlg.SetFocusField(dlg.Control(adding ? m_table.addFocus : m_table.changeFocus));
        if (m_table.check)
            dlg.SetCheck([&]() -> std::optional<SaisieRefusal> {
                const std::optional<FieldRefusal> r = m_table.check(typed());
                if (!r) return std::nullopt;
                return SaisieRefusal{r->field, SaisieRefusal::Custom, r->text};
            });
        // Saved while the dialog is open: a refused value leaves it there, typed text and all.
        bool saved = false;
        dlg.SetSave([&] {
            values = typed();
            try {
                // Add and Change report success through saved. A change also gets the row as first
                // shown, which lets it detect that the stored one has moved on.
                saved = adding ? Add(m_table, values) : shown && Change(m_table, values, *shown);
            } catch (const KorvaneFunctions::Refusal& r) {
                // Another workstation changed or deleted the row: the dialog's
                // values are of a row that is no more, told once, the list read again.
                if (r.number() != KorvaneData::ErrAutrePoste) throw;
                KorvaneFunctions::MsgBox(r.description(), KorvaneFunctions::MsgIcon::Exclamation);
                saved = false;
            }
            // Reached after a conflict too. There saved is false, so no success text appears, and
            // the Lister call below brings in the current rows.
            return true;
        });
        KorvaneFunctions::ShowModal(dlg);
        confirmed = dlg.OK() && saved;
    }
    if (confirmed) StatusText(adding ? m_table.added : m_table.changed, KorvaneFunctions::IconOK, 5000);
    Lister();
}

void FrmRefTable::BtnAjouter_Click() {
    Trap(source("BtnAjouter_Click").constData(), Report, {}, [&] { runDialog(true); });
}

void FrmRefTable::BtnModifier_Click() {
    if (!m_table.canChange) return;
    Trap(source("BtnModifier_Click").constData(), Report, {}, [&] { runDialog(false); });
}

// Deletes in three steps: CheckDelete may refuse at once, DeleteQuestion may ask for a
// confirmation, and Delete does the work. Without a question the deletion goes ahead directly.
void FrmRefTable::BtnSupprimer_Click() {
    Trap(source("BtnSupprimer_Click").constData(), Report, {}, [&] {
        const int count = Lst->topLevelItemCount();
        const Row* selected = selectedRow();
        if (count == 0 || !selected) return;
        // A copy, because refuse and the "No" branch can call Lister, which replaces the row
        // selected points to.
        const Row row = *selected;
        // A Status refusal shows its text in the status bar and leaves the list alone. Other kinds
        // open a message box and then read the list again.
        const auto refuse = [&](const Refusal& refusal) {
            if (refusal.kind == Refusal::Status) {
                StatusText(refusal.text, KorvaneFunctions::IconError1, 5000);
                return;
            }
            KorvaneFunctions::MsgBox(refusal.text, KorvaneFunctions::MsgIcon::Critical, KorvaneFunctions::MsgButtons::OK,
                       QStringLiteral("Suppression impossible"));
            Lister();
        };
        if (const auto refusal = CheckDelete(m_table, count, row)) return refuse(*refusal);
        const std::optional<Question> question = DeleteQuestion(m_table, row);
        if (question) {
            const KorvaneFunctions::MsgAnswer answer =
                KorvaneFunctions::MsgBox(question->text, question->questionIcon ? KorvaneFunctions::MsgIcon::Question : KorvaneFunctions::MsgIcon::None,
                           KorvaneFunctions::MsgButtons::YesNo, question->title, 2);
            if (answer != KorvaneFunctions::MsgAnswer::Yes) {
                if (m_table.refillAfterNo) Lister();
                return;
            }
        }
        // Delete can still refuse after CheckDelete let the row through, so its answer takes the
        // same path. It also receives the question that was put to the user.
        if (const auto refusal = Delete(m_table, row, question)) return refuse(*refusal);
        StatusText(m_table.deleted, KorvaneFunctions::IconOK, 5000);
        Lister();
    });
}

void FrmRefTable::runExtra(int index) {
    const ExtraButton& e = m_table.extraButtons[index];
    Trap(source((e.name + QStringLiteral("_Click")).toUtf8().constData()).constData(), Report, {}, [&] {
        const Row* selected = selectedRow();
        // Copied before e.run and Lister, which can invalidate the row. If several rows share this
        // first cell, the last of them ends up selected; if it is empty or gone, Lister's first
        // row stays selected.
        const QString key = selected ? selected->cells.value(0) : QString();
        // A false result means there is nothing to refresh: the list and its selection stay as
        // they are.
        if (!e.run(selected)) return;
        Lister();
        // The row the button acted on stays selected.
        for (int i = 0; i < Lst->topLevelItemCount(); ++i)
            if (!key.isEmpty() && Lst->topLevelItem(i)->text(0) == key) Lst->setCurrentItem(Lst->topLevelItem(i));
    });
}

void FrmRefTable::BtnFermer_Click() {
    // Closing the workspace frame closes the window inside it first.
    KorvaneMain::FormFrame(this)->close();
}

void FrmRefTable::Lst_ColumnClick(int column) {
    Trap(source("Lst_ColumnClick").constData(), Report, {column}, [&] {
        KorvaneMain::SortListView(Lst, column);
        // From now on Lister sorts again by the header's column and direction; until the first
        // click the rows keep the order ListRows gave.
        m_sorted = true;
    });
}

void FrmRefTable::Lst_DblClick() {
    if (m_table.canChange) BtnModifier_Click();
}

void FrmRefTable::keyPressEvent(QKeyEvent* event) {
    // Esc presses "&Fermer", the window's cancel button.
    if (event->key() == Qt::Key_Escape) return BtnFermer_Click();
    QWidget::keyPressEvent(event);
}

namespace RawMaterials {

void InstallReferenceEditors() {
    for (const RefTable& t : Editors()) {
        const QString form = t.form;
        // Only a factory is registered here; the window is built when the factory is called. The
        // name is captured by value, as the lambda outlives the loop, and Editor looks the table
        // up again by it.
        KorvaneMain::CommandRegistry::addForm(form, [form] { return new FrmRefTable(Editor(form)); });
    }
}

}  // namespace RawMaterials
