/*
 * Shows the formulas of an Allix file as rows to tick, lets the user correct the lines of the
 * selected one, and imports through m_model. The buttons change a line in the model first, then
 * VerifFormule checks that formula and redraws it from the model. A percentage typed into the list
 * is stored at once but checked a little later, through TmrRecalc. Formula numbers count from 1,
 * with 0 for none, while line numbers and the lists of the model count from 0, hence the index - 1
 * in most accesses.
 */
#include "formulas/FrmFormuleImport.h"

#include "data/AppData.h"
#include "data/SqlRunner.h"
#include "base/Compat.h"
#include "base/ErrorHandler.h"
#include "base/Platform.h"
#include "base/TextUtils.h"
#include "base/UiServices.h"
#include "shell/CommandRegistry.h"
#include "shell/FieldValidation.h"
#include "shell/DeclaredLists.h"
#include "shell/FrmKorvaneMain.h"
#include "shell/ListUtils.h"
#include "base/Status.h"
#include "shell/WindowProcs.h"
#include "shelldb/DbListUtils.h"

#include <QFileInfo>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>

using KorvaneFunctions::Propagate;
using KorvaneFunctions::Report;
using KorvaneFunctions::Trap;
using Formulas::StatusRole;

namespace {

// The three visible columns of makeList take 70 + 200 + 200 = 470 of these 500 pixels.
constexpr int ListWidth = 500;
constexpr int ListHeight = 300;

// Only the percentage is edited in place.
class PercentOnly : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // renderLines makes the whole row editable, since item flags do not distinguish columns; a
    // null editor is what keeps the other columns from being changed.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return index.column() == 0 ? QStyledItemDelegate::createEditor(parent, option, index) : nullptr;
    }
};

}  // namespace

FrmFormuleImport::FrmFormuleImport(QWidget* parent) : FormulaImportFrame("FrmFormuleImport", parent) {
    Ui::FrmFormuleImport::setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    setDesignList(makeList("LstMP"), makeList("LstMPFormule"));
    KorvaneMain::ApplyColumnWidths(LstMPActuelles);
    LstMPActuelles->hide();
    TmrRecalc = new QTimer(this);
    TmrRecalc->setObjectName(QStringLiteral("TmrRecalc"));
    // Each new edit restarts the 200 ms, so several quick edits of a formula lead to one check.
    TmrRecalc->setInterval(200);
    TmrRecalc->setSingleShot(true);

    connect(LstFormules, &QTreeWidget::itemSelectionChanged, this, &FrmFormuleImport::LstFormules_ItemClick);
    connect(BtnModifier, &QPushButton::clicked, this, &FrmFormuleImport::BtnModifier_Click);
    connect(BtnPlus, &QPushButton::clicked, this, &FrmFormuleImport::BtnPlus_Click);
    connect(BtnMoins, &QPushButton::clicked, this, &FrmFormuleImport::BtnMoins_Click);
    connect(BtnSuppr, &QPushButton::clicked, this, &FrmFormuleImport::BtnSuppr_Click);
    connect(BtnOK, &QPushButton::clicked, this, &FrmFormuleImport::BtnOK_Click);
    connect(BtnFermer, &QPushButton::clicked, this, &FrmFormuleImport::BtnFermer_Click);
    connect(TmrRecalc, &QTimer::timeout, this, &FrmFormuleImport::TmrRecalc_Timer);
    // Column 0 holds the percentage as text, where "10" would come before "9". A click on it
    // therefore sorts on column 2, the key that LstFormules_ItemClick gets from CleTri.
    connect(LstMPActuelles->header(), &QHeaderView::sectionClicked, this, [this](int c) {
        KorvaneMain::SortListView(LstMPActuelles, c == 0 ? 2 : c);
    });

    Trap("FrmFormuleImport.Form_Load", Report, {}, [&] {
        KorvaneMain::InitForm(this);
        ShellDb::FillCombo(CmbNomMP, KorvaneData::GetMPList(false, 0));
        // No entry is preselected, so a name is in the box only once a line or the user has put it
        // there.
        CmbNomMP->setCurrentIndex(-1);
    });
}

FrmFormuleImport::~FrmFormuleImport() = default;

// Builds one of the two line lists, hidden at first and owned by this window. itemChanged also
// fires when the program fills a row, so code that writes to these lists has to raise m_rendering,
// or lineEdited takes the change for typing.
QTreeWidget* FrmFormuleImport::makeList(const char* name) {
    auto* l = new QTreeWidget(this);
    l->setObjectName(QString::fromLatin1(name));
    l->setHeaderLabels({QStringLiteral("%"), QStringLiteral("MP"), QStringLiteral("MP Allix"), QString()});
    l->setRootIsDecorated(false);
    l->setGeometry(8, LinesTop, ListWidth, ListHeight);
    l->setColumnWidth(0, 70);
    l->setColumnWidth(1, 200);
    l->setColumnWidth(2, 200);
    l->setColumnHidden(3, true);  // the sort key
    l->setItemDelegate(new PercentOnly(l));
    l->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    l->hide();
    connect(l, &QTreeWidget::itemSelectionChanged, this, &FrmFormuleImport::LstMP_ItemClick);
    connect(l, &QTreeWidget::itemChanged, this, &FrmFormuleImport::lineEdited);
    connect(l->header(), &QHeaderView::sectionClicked, this, &FrmFormuleImport::sortOn);
    return l;
}

// A file that is not recognised gives false before the title, the model or the list has been
// touched.
bool FrmFormuleImport::Import(const QString& file) {
    return Trap("FrmFormuleImport.Import", Propagate, {file}, [&] {
        // Opened once: the check and the import look at the same bytes.
        QFile in;
        Formulas::Ouvrir(in, file);
        if (!Formulas::EstFichierAllix(in)) return false;
        return importAllix(file, in);
    });
}

// Goes straight to the reading, without the EstFichierAllix test that Import makes; the caller has
// to know the format.
bool FrmFormuleImport::ImportAllix(const QString& file) {
    QFile in;
    // A file that cannot be read fails under this procedure's name, as the import does.
    Trap("FrmFormuleImport.ImportAllix", Propagate, {file}, [&] { Formulas::Ouvrir(in, file); });
    return importAllix(file, in);
}

// Adds to the formulas already loaded instead of replacing them, so a second file extends the
// list. The open device comes from the caller, and the file name serves only for LireAllix.
bool FrmFormuleImport::importAllix(const QString& file, QIODevice& in) {
    return Trap("FrmFormuleImport.ImportAllix", Propagate, {file}, [&] {
        setWindowTitle(QStringLiteral("Import de formules depuis Allix"));
        QList<Formulas::AllixFormule> read = Formulas::LireAllix(in, QFileInfo(file).fileName());
        // Has to run before Ajouter, while the rows of the list and the formulas of the model
        // still match one to one.
        syncChecks(m_model);
        const int before = int(m_model.formules.size());
        m_model.Ajouter(std::move(read));
        for (int i = 1; i <= before; ++i) render(i);
        // The new rows filled before they join the list: the list then sees
        // one insertion, not a change for every field of every row.
        QList<QTreeWidgetItem*> added;
        // With 3 formulas loaded and 5 after Ajouter, rows 1 to 3 are redrawn in place and items
        // are built for 4 and 5. They have no owner until addTopLevelItems hands them to the list,
        // in model order, so that row i - 1 stays formula i.
        for (int i = before + 1; i <= m_model.formules.size(); ++i) {
            auto* item = new QTreeWidgetItem;
            item->setCheckState(0, Qt::Unchecked);
            fillFormula(item, m_model.formules[i - 1]);
            added << item;
        }
        LstFormules->addTopLevelItems(added);
        return true;
    });
}

// Adds rows until the one asked for exists. The tick is set only on a new row, so redrawing a
// formula keeps the user's choice.
void FrmFormuleImport::renderFormula(int index) {
    const Formulas::FormuleImport& f = m_model.formules[index - 1];
    while (LstFormules->topLevelItemCount() < index) {
        auto* item = new QTreeWidgetItem(LstFormules);
        item->setCheckState(0, Qt::Unchecked);
    }
    fillFormula(LstFormules->topLevelItem(index - 1), f);
}

// The order of the texts is the order of the list's columns. The check state is left alone, since
// this also runs on rows the user may have ticked.
void FrmFormuleImport::fillFormula(QTreeWidgetItem* item, const Formulas::FormuleImport& f) {
    const QStringList texts{f.code, f.nom, f.corresp, f.total, f.dateHeure};
    for (int c = 0; c < texts.size(); ++c) item->setText(c, texts[c]);
    item->setData(0, KorvaneMain::TagRole, f.idformule);
    item->setData(0, StatusRole, f.statut);
    item->setIcon(0, Formulas::StatusPicture(f.statut));
    item->setToolTip(0, f.infobulle);
}

// Rebuilds the list from the model, in the order of lignes, so that a row number is also the index
// of the line. The flag covers the whole fill: without it, setFlags and setData would reach
// lineEdited, which would start the timer for a check nobody asked for.
void FrmFormuleImport::renderLines(int index, QTreeWidget* l) {
    const QList<Formulas::LigneImport>& lines = m_model.formules[index - 1].lignes;
    m_rendering = true;
    l->clear();
    for (const Formulas::LigneImport& line : lines) {
        auto* item = new QTreeWidgetItem(l, {line.pourcent, line.nommp, line.mpAllix, line.cle()});
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        item->setData(0, KorvaneMain::TagRole, line.idmp);
        item->setData(0, StatusRole, line.icone);
        item->setIcon(0, Formulas::StatusPicture(line.icone));
    }
    m_rendering = false;
}

// The rows in m_lines belong to the formula on display. For another formula the row number would
// point into the wrong lignes, so the answer is -1, as it is without a selection.
int FrmFormuleImport::selectedLine(int formula) const {
    if (formula == 0 || formula != shownFormula()) return -1;
    const QList<QTreeWidgetItem*> sel = m_lines->selectedItems();
    return sel.isEmpty() ? -1 : m_lines->indexOfTopLevelItem(sel.first());
}

// Takes a number from 1, while the model's own check takes one from 0. The line buttons call it
// after changing the model, so that status and display follow.
void FrmFormuleImport::VerifFormule(int index) {
    m_model.VerifFormule(index - 1);
    render(index);
}

void FrmFormuleImport::LstFormules_ItemClick() {
    Trap("FrmFormuleImport.LstFormules_ItemClick", Report, {}, [&] {
        const int f = selectedFormula();
        if (f == 0) return;
        showLinesOf(f);
        const qint32 id = m_model.formules[f - 1].idformule;
        LstMPActuelles->clear();
        // Without a positive id there is no database formula to compare with, so the list is
        // hidden. It was cleared just before, so the composition of the formula selected earlier
        // cannot remain in it.
        if (id <= 0) {
            LstMPActuelles->hide();
            return;
        }
        KorvaneData::RecordSet rs = KorvaneData::OpenReq(
            QStringLiteral("SELECT idmp, pourcentmp FROM formule_mp WHERE idformulecompo = ? ORDER BY idformulemp;"),
            {KorvaneData::GetFormuleCompoID(id)});
        for (; !rs.Eof(); rs.MoveNext()) {
            // The text shown goes through CSng, while the sort key is made from the full value p.
            const double p = rs.Field("pourcentmp").toDouble();
            new QTreeWidgetItem(LstMPActuelles, {KorvaneFunctions::CStr(KorvaneFunctions::CSng(p)), KorvaneData::GetMPName(rs.Field("idmp").toInt()),
                                                 Formulas::CleTri(p)});
        }
        KorvaneData::CloseRs(rs);
        LstMPActuelles->show();
    });
}

// Puts the name of the selected line into the box from which BtnModifier_Click takes the
// replacement.
void FrmFormuleImport::LstMP_ItemClick() {
    const int f = selectedFormula();
    const int line = selectedLine(f);
    if (line < 0) return;
    CmbNomMP->setCurrentText(m_model.formules[f - 1].lignes[line].nommp);
}

// Stores a percentage typed into the list. Changes made by the program and changes in other
// columns are ignored, as are those in a list other than m_lines, for which no formula is known.
void FrmFormuleImport::lineEdited(QTreeWidgetItem* item, int column) {
    if (m_rendering || column != 0) return;
    auto* list = item->treeWidget();
    const int f = list == m_lines ? shownFormula() : 0;
    if (f == 0) return;
    const int line = list->indexOfTopLevelItem(item);
    Formulas::LigneImport& l = m_model.formules[f - 1].lignes[line];
    const QString typed = item->text(0);
    const QString text = KorvaneFunctions::Decimales(typed);
    if (!KorvaneFunctions::IsNumeric(text)) {
        // The old text comes back from the model, under the flag so that putting it back does not
        // count as another edit.
        m_rendering = true;
        item->setText(0, l.pourcent);
        m_rendering = false;
        KorvaneMain::ErreurInvalide(list, QStringLiteral("Le pourcentage"));
        return;
    }
    // The model keeps the text as typed; only the number behind the sort key comes from the text
    // returned by Decimales.
    l.pourcent = typed;
    l.cleValeur = KorvaneFunctions::CDbl(text);
    m_rendering = true;
    // The hidden key has to follow the new value, or a later sort would use the old one.
    item->setText(3, l.cle());
    m_rendering = false;
    // The check reads the list once it holds the new text.
    TmrRecalc->setProperty("tag", f);
    TmrRecalc->start();
}

void FrmFormuleImport::TmrRecalc_Timer() {
    TmrRecalc->stop();
    const int f = TmrRecalc->property("tag").toInt();
    // The number was noted when the edit was made, so it is compared with the present size of the
    // list. A tag that was never set reads as 0 and is skipped.
    if (f >= 1 && f <= m_model.formules.size()) VerifFormule(f);
}

void FrmFormuleImport::BtnModifier_Click() {
    Trap("FrmFormuleImport.BtnModifier_Click", Report, {}, [&] {
        const int f = selectedFormula();
        const int line = selectedLine(f);
        if (line < 0) return;
        const qint32 idmp = KorvaneData::GetMPID(CmbNomMP->currentText());
        // An id of 0 means the name was not found; the line then keeps its former name and id.
        if (idmp == 0) return KorvaneMain::Erreur(CmbNomMP, QStringLiteral("Nom MP"));
        Formulas::LigneImport& l = m_model.formules[f - 1].lignes[line];
        l.nommp = CmbNomMP->currentText();
        l.idmp = idmp;
        // Name, id and status change together, before the check, so that VerifFormule sees a line
        // already matched. The percentage and mpAllix stay as they were read.
        l.icone = Formulas::StatutOK;
        VerifFormule(f);
        // Selected by row number, because renderLines replaces the items it draws and a selection
        // does not outlive them.
        ListeMP(f)->topLevelItem(line)->setSelected(true);
    });
}

void FrmFormuleImport::BtnPlus_Click() {
    Trap("FrmFormuleImport.BtnPlus_Click", Report, {}, [&] {
        const int f = selectedFormula();
        const int line = selectedLine(f);
        if (line < 1) return;
        m_model.formules[f - 1].lignes.move(line, line - 1);
        VerifFormule(f);
        ListeMP(f)->topLevelItem(line - 1)->setSelected(true);
    });
}

void FrmFormuleImport::BtnMoins_Click() {
    Trap("FrmFormuleImport.BtnMoins_Click", Report, {}, [&] {
        const int f = selectedFormula();
        const int line = selectedLine(f);
        if (line < 0 || line + 1 >= m_model.formules[f - 1].lignes.size()) return;
        m_model.formules[f - 1].lignes.move(line, line + 1);
        VerifFormule(f);
        ListeMP(f)->topLevelItem(line + 1)->setSelected(true);
    });
}

void FrmFormuleImport::BtnSuppr_Click() {
    Trap("FrmFormuleImport.BtnSuppr_Click", Report, {}, [&] {
        const int f = selectedFormula();
        const int line = selectedLine(f);
        if (line < 0) return;
        m_model.formules[f - 1].lignes.removeAt(line);
        VerifFormule(f);
    });
}

// "%" sorts on its hidden key.
void FrmFormuleImport::sortOn(int column) {
    const int on = column == 0 ? 3 : column;
    // A click on "%" arrives as 0, becomes 3 and compares cle(), the same text renderLines puts in
    // the hidden column; 1 and 2 compare the text on display.
    sortLines(m_model, on, [on](const Formulas::LigneImport& l) { return on == 1 ? l.nommp : on == 2 ? l.mpAllix : l.cle(); });
}

void FrmFormuleImport::BtnOK_Click() {
    Trap("FrmFormuleImport.BtnOK_Click", Report, {}, [&] {
        if (!importAsked(m_model, QStringLiteral("Seules les formules OK ou avec avertissements peuvent être importées"))) return;
        m_model.Importer(KorvaneFunctions::SysClock().now(), [](double p) { KorvaneFunctions::StatusProgress(p); });
        importEnded();
        // Has to stay the last step, since the window and its model go away with the close.
        KorvaneMain::CommandRegistry::unloadForm(this);
    });
}

void FrmFormuleImport::BtnFermer_Click() { KorvaneMain::CommandRegistry::unloadForm(this); }
