/*
 * Shows pending raw-material changes in a list and prints a label for the current row. The
 * constructor places the controls by fixed coordinates, connects them and ends with Form_Load,
 * which calls Lister to fill the rows from the stock layer. A row carries two values the user
 * doesn't see: the raw material's id, stored as item data on column 0, and the stored date text in
 * a hidden column. Sorting by date and label printing both work from that hidden text, not from
 * the displayed date.
 */
#include "stock/FrmMPChangements.h"

#include "stock/MPChangements.h"
#include "stock/StockHandOvers.h"

#include "shell/DeclaredLists.h"
#include "shell/Commands.h"
#include "shell/FrmKorvaneMain.h"
#include "shell/ListUtils.h"
#include "shell/WindowProcs.h"

#include "data/DateTexts.h"
#include "data/SqlRunner.h"
#include "base/ErrorHandler.h"
#include "base/TextUtils.h"
#include "shell/WindowSize.h"

#include <QHeaderView>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTreeWidget>

using KorvaneFunctions::Propagate;
using KorvaneFunctions::Report;
using KorvaneFunctions::Trap;

namespace {

constexpr int Margin = 8;
constexpr int ListWidth = 420;
constexpr int ListHeight = 260;
constexpr int ButtonHeight = 25;
constexpr int DesignWidth = ListWidth + 2 * Margin;
// Sums the vertical layout: 8 + 260 + 8 + 25 + 8 = 309. The buttons start at 8 + 260 + 8 = 276, so
// a change to one term must stay in step with the constructor's y.
constexpr int DesignHeight = Margin + ListHeight + Margin + ButtonHeight + Margin;
constexpr int ColStrDate = 4;
// Image 9 of the shared small icons.
constexpr int RowIcon = 9;

}  // namespace

FrmMPChangements::FrmMPChangements(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FrmMPChangements"));
    setWindowTitle(QStringLiteral("Changements de matières premières en attente"));
    setAttribute(Qt::WA_DeleteOnClose);

    LstChangements = KorvaneMain::Named(new QTreeWidget(this), "LstChangements");
    LstChangements->setHeaderLabels({QStringLiteral("Date"), QStringLiteral("Matière première"), QStringLiteral("Compo"),
                                     QStringLiteral("Val"), QStringLiteral("StrDate")});
    LstChangements->setRootIsDecorated(false);
    LstChangements->setAllColumnsShowFocus(true);
    LstChangements->setSelectionMode(QAbstractItemView::SingleSelection);
    LstChangements->setGeometry(Margin, Margin, ListWidth, ListHeight);
    const int widths[] = {100, 200, 50, 50, 0};
    for (int i = 0; i < 5; ++i) LstChangements->setColumnWidth(i, widths[i]);
    KorvaneMain::FitHeaderTexts(LstChangements->header());
    LstChangements->setColumnHidden(ColStrDate, true);
    // The header emits sectionClicked for clickable sections, so the column-click sort depends on
    // this setting.
    LstChangements->header()->setSectionsClickable(true);

    BtnEtiquette = KorvaneMain::Named(new QPushButton(QStringLiteral("Étiquette"), this), "BtnEtiquette");
    BtnAppliquer = KorvaneMain::Named(new QPushButton(QStringLiteral("Mettre en application"), this), "BtnAppliquer");
    BtnFermer = KorvaneMain::Named(new QPushButton(QStringLiteral("&Fermer"), this), "BtnFermer");
    const int y = Margin + ListHeight + Margin;
    BtnEtiquette->setGeometry(Margin, y, 90, ButtonHeight);
    BtnAppliquer->setGeometry(Margin + 96, y, 150, ButtonHeight);
    BtnFermer->setGeometry(Margin + ListWidth - 90, y, 90, ButtonHeight);
    for (QPushButton* b : {BtnEtiquette, BtnAppliquer, BtnFermer}) b->setAutoDefault(false);
    resize(DesignWidth, DesignHeight);

    connect(BtnEtiquette, &QPushButton::clicked, this, &FrmMPChangements::BtnEtiquette_Click);
    connect(BtnAppliquer, &QPushButton::clicked, this, &FrmMPChangements::BtnAppliquer_Click);
    connect(BtnFermer, &QPushButton::clicked, this, &FrmMPChangements::BtnFermer_Click);
    connect(LstChangements->header(), &QHeaderView::sectionClicked, this, &FrmMPChangements::LstChangements_ColumnClick);

    Form_Load();
}

void FrmMPChangements::Form_Load() {
    Trap("FrmMPChangements.Form_Load", Report, {}, [&] {
        KorvaneMain::InitForm(this);
        Lister();
    });
}

// Rebuilds the list from scratch, so the current row is lost on a refill.
void FrmMPChangements::Lister() {
    Trap("FrmMPChangements.Lister", Report, {}, [&] {
        LstChangements->clear();
        QIcon icone;
        // The size test keeps at() within bounds. With no main window or too few images the icon
        // stays null and the rows appear without one.
        if (auto* main = FrmKorvaneMain::instance(); main && main->ImgLstStatus.size() > RowIcon)
            icone = QIcon(main->ImgLstStatus.at(RowIcon));
        const QString x = QStringLiteral("X");
        for (const Stock::ChangementMP& c : Stock::ChangementsEnAttente()) {
            // The same date goes in twice: formatted as day/month/year without its time for
            // display, and untouched in the hidden last column. Passing the list as parent appends
            // the row and gives the list ownership of it.
            auto* item = new QTreeWidgetItem(
                LstChangements, {KorvaneData::StrToDate(c.dateapplication).date().toString(QStringLiteral("dd/MM/yyyy")), c.nommp,
                                 c.compo ? x : QString(), c.val ? x : QString(), c.dateapplication});
            item->setData(0, Qt::UserRole, c.idmp);
            item->setIcon(0, icone);
            item->setTextAlignment(2, Qt::AlignCenter);
            item->setTextAlignment(3, Qt::AlignCenter);
        }
    });
}

// A click on column 0 is redirected to the hidden column 4, because displayed text would put
// 02/01/2025 before 15/12/2024. Other columns sort on their own text.
void FrmMPChangements::LstChangements_ColumnClick(int column) {
    Trap("FrmMPChangements.LstChangements_ColumnClick", Report, {column}, [&] {
        // Dates sort in calendar order on their stored text.
        KorvaneMain::SortListView(LstChangements, column == 0 ? ColStrDate : column);
    });
}

void FrmMPChangements::BtnEtiquette_Click() {
    Trap("FrmMPChangements.BtnEtiquette_Click", Report, {}, [&] {
        const QTreeWidgetItem* item = LstChangements->currentItem();
        const qint32 idmp = item ? item->data(0, Qt::UserRole).toInt() : 0;
        // The list may be older than the table, so the raw material is looked up again before
        // printing. With no current row the test stops at !item and no query runs.
        if (!item || KorvaneData::GetCount(QStringLiteral("SELECT COUNT(*) FROM mp WHERE idmp = ?;"), {idmp}) == 0) {
            KorvaneFunctions::DoBeep();
            return;
        }
        // The printing service may be absent; a null pointer and a false result both end in the
        // same "not available" message.
        Stock::RawMaterialLabelPrinting* labels = Stock::services::rawMaterialLabel.get();
        if (!labels || !labels->ImprimerEtiquetteMP(idmp, item->text(ColStrDate))) KorvaneMain::FonctionNonDispo();
    });
}

void FrmMPChangements::BtnAppliquer_Click() {
    // Versions take effect from the save of a receipt, not from here.
}

void FrmMPChangements::BtnFermer_Click() {
    KorvaneMain::FormFrame(this)->close();
}

QSize FrmMPChangements::sizeHint() const {
    return {DesignWidth, DesignHeight};
}

// A widget can be shown many times; m_sized limits the frame fitting to the first show, so a size
// the user chose later is kept.
void FrmMPChangements::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_sized) return;
    m_sized = true;
    // The parent is tested here rather than in the constructor, since a widget is placed in its
    // MDI frame after it has been built.
    if (qobject_cast<QMdiSubWindow*>(parentWidget())) KorvaneMain::FitFrame(*this, sizeHint());
}
