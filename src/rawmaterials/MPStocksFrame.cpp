/*
 * Shows the stock operations of one series a page at a time, and posts adjustments, moves an
 * operation to another cell, opens the stock balance and exports the series as CSV. The database
 * work is done by the RawMaterials functions; this code keeps a window of rows over a list that
 * may be much longer. Scrolling to either end reads the neighbouring page through addOperations,
 * which then drops rows at the opposite end through releaseRows. Two keys, m_avant and m_suite,
 * mark where reading resumes before and after the held rows, and an empty key means nothing more
 * lies that way. The buttons act on choix(), which still knows the chosen operation after its row
 * was dropped.
 */
#include "rawmaterials/MPStocksFrame.h"

#include "data/AppConfig.h"
#include "shelldb/DbListUtils.h"
#include "data/AppData.h"
#include "rawmaterials/FrmMPHost.h"
#include "rawmaterials/MPStockActions.h"
#include "base/Compat.h"
#include "base/EntryNumbers.h"
#include "base/ErrorHandler.h"
#include "shell/DeclaredLists.h"
#include "shell/FieldValidation.h"
#include "shell/ListUtils.h"
#include "base/Platform.h"
#include "base/Status.h"
#include "base/TextUtils.h"
#include "base/UiServices.h"
#include "shell/WindowProcs.h"
#include "stock/FrmMPBilan.h"
#include "stock/StockLedger.h"

#include <algorithm>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>

using namespace KorvaneFunctions;
using namespace KorvaneMain;
using KorvaneMain::Named;

namespace {

// The spinner's range and steps (kg).
constexpr int AjustMax = 32000;
// One arrow click moves the adjustment by 100 kg, one click in the track by 1000.
constexpr int AjustArrowStep = 100;
constexpr int AjustTrackStep = 1000;

// 60 twips and 120 twips at 15 twips per pixel.
constexpr int Twips60 = 4;
constexpr int Twips120 = 8;

// Geometry of the controls under the list, in pixels.
constexpr int RowLabelHeight = 16;
constexpr int RowHeight = 24;
constexpr int Gap = 4;
// Height kept free under the list: 4 + 16 + 2 + 24 + 4 + 24 + 2 = 76 pixels. It must follow the
// rows placed in layoutChildren, or the last row of buttons leaves the panel.
constexpr int BelowList = Gap + RowLabelHeight + 2 + RowHeight + Gap + RowHeight + 2;
constexpr int CelluleLeft = 156;
constexpr int BilanWidth = 230;
constexpr int PyxoldeWidth = 140;

// An operation row's stored date and time.
constexpr int CleRole = Qt::UserRole + 2;

// Rebuilds a page key from a row. The id is needed beside the date because several operations may
// share one date and time: if 41 and 42 do, a page resumed after 41 starts with 42.
RawMaterials::StockOpCle cleOf(const QTreeWidgetItem* row) {
    return {row->data(0, CleRole).toString(), row->data(0, KorvaneMain::TagRole).toInt()};
}

}  // namespace

// Builds the controls first, then connects them, so that the initial values set here run no
// handler. The CSV button is a child of the outer frame, not of this widget, which is why the
// frame's resizes are watched as well.
MPStocksFrame::MPStocksFrame(FrmMPHost& host, QWidget* frame) : QWidget(frame), m_host(host), m_frame(frame) {
    setObjectName(QStringLiteral("MPStocksFrame"));
    KorvaneMain::FillFrame(frame, this);

    PctStocks = Named(new QWidget(this), "PctStocks");

    LstStocks = Named(new QTreeWidget(PctStocks), "LstStocks");
    LstStocks->setRootIsDecorated(false);
    LstStocks->setUniformRowHeights(true);
    LstStocks->setAllColumnsShowFocus(true);
    LstStocks->setSelectionMode(QAbstractItemView::SingleSelection);
    LstStocks->setHeaderLabels({QStringLiteral("Opération"), QStringLiteral("Quantité"), QStringLiteral("Cell."),
                                QStringLiteral("N° entrée"), QStringLiteral("N° fab"), QStringLiteral("Date/heure")});
    LstStocks->headerItem()->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    const int widths[] = {90, 65, 50, 66, 50, 95};
    for (int c = 0; c < 6; ++c) LstStocks->setColumnWidth(c, widths[c]);
    KorvaneMain::FitHeaderTexts(LstStocks->header());
    // The series number as text, "0" for none. BtnBilanStocks_Click reads it back from here.
    LstStocks->setProperty("Tag", QStringLiteral("0"));

    LblAjust = Named(new QLabel(QStringLiteral("Opération d'ajustement :"), PctStocks), "LblAjust");
    LblPlusMoins = Named(new QLabel(QStringLiteral("±"), PctStocks), "LblPlusMoins");
    LblPlusMoins->setAlignment(Qt::AlignCenter);
    TxtAjust = Named(new QLineEdit(QStringLiteral("0"), PctStocks), "TxtAjust");
    TxtAjust->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Held negated: the top end is the largest value, the top arrow raises it.
    VScrollAjust = Named(new QScrollBar(Qt::Vertical, PctStocks), "VScrollAjust");
    VScrollAjust->setRange(-AjustMax, AjustMax);
    VScrollAjust->setSingleStep(AjustArrowStep);
    VScrollAjust->setPageStep(AjustTrackStep);
    VScrollAjust->setValue(0);
    BtnAjust = Named(new QPushButton(QStringLiteral("OK"), PctStocks), "BtnAjust");

    LblChangerCellule = Named(new QLabel(QStringLiteral("Changer n° de cellule :"), PctStocks), "LblChangerCellule");
    CmbChangerCellule = Named(new QComboBox(PctStocks), "CmbChangerCellule");
    CmbChangerCellule->setEditable(true);
    // A cell typed by hand stays in the edit field and is not added to the list of known cells.
    CmbChangerCellule->setInsertPolicy(QComboBox::NoInsert);
    BtnChangerCellule = Named(new QPushButton(QStringLiteral("OK"), PctStocks), "BtnChangerCellule");

    BtnStocksPyxoldeMP = Named(new QPushButton(QStringLiteral("Récup. stocks Pyxolde"), PctStocks), "BtnStocksPyxoldeMP");
    // Off until the window that answers it connects it.
    BtnStocksPyxoldeMP->setEnabled(false);
    BtnStocksPyxoldeMP->setVisible(false);
    BtnBilanStocks = Named(new QPushButton(QStringLiteral("Effectuer bilan des stocks / nettoyage"), PctStocks), "BtnBilanStocks");

    // In the frame's caption line, at its right edge.
    BtnStocksCSV = Named(new QToolButton(frame), "BtnStocksCSV");
    BtnStocksCSV->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    BtnStocksCSV->setToolTip(QStringLiteral("Exporter les opérations (CSV)"));
    BtnStocksCSV->setAutoRaise(true);
    BtnStocksCSV->resize(24, 20);
    // This widget fills the same frame, so the button has to be raised above it to be seen and
    // clicked.
    BtnStocksCSV->raise();

    // Needed beside currentItemChanged: clicking the row that is already current changes nothing
    // there, yet puts its cell back into the combo box.
    connect(LstStocks, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { LstStocks_ItemClick(item); });
    // The next page when the list reaches its end, the one before at its top.
    connect(LstStocks->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        // Inserting and removing rows moves the scroll bar itself; without this guard a page being
        // added could start reading another one from inside addOperations.
        if (m_chargement) return;
        const QScrollBar* bar = LstStocks->verticalScrollBar();
        if (m_suite && value >= bar->maximum())
            Trap("FrmMP.LstStocks_Scroll", Report, {}, [&] { LireSuiteStocks(); });
        else if (m_avant && value <= bar->minimum())
            Trap("FrmMP.LstStocks_Scroll", Report, {}, [&] { LirePrecedentsStocks(); });
    });
    connect(LstStocks, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (!m_chargement) LstStocks_ItemClick(item);
    });
    // The user's own choice replaces one let go.
    connect(LstStocks, &QTreeWidget::itemSelectionChanged, this, [this] {
        // While a page is loading, releaseRows clears the selection itself just after keeping the
        // choice; resetting here at that moment would lose it.
        if (!m_chargement) m_choixLache.reset();
    });
    connect(BtnAjust, &QPushButton::clicked, this, &MPStocksFrame::BtnAjust_Click);
    connect(VScrollAjust, &QScrollBar::valueChanged, this, &MPStocksFrame::VScrollAjust_Change);
    connect(BtnChangerCellule, &QPushButton::clicked, this, &MPStocksFrame::BtnChangerCellule_Click);
    connect(BtnBilanStocks, &QPushButton::clicked, this, &MPStocksFrame::BtnBilanStocks_Click);
    connect(BtnStocksCSV, &QToolButton::clicked, this, &MPStocksFrame::BtnStocksCSV_Click);
    TxtAjust->installEventFilter(this);
    CmbChangerCellule->installEventFilter(this);
    if (CmbChangerCellule->lineEdit()) CmbChangerCellule->lineEdit()->installEventFilter(this);
    frame->installEventFilter(this);

    // First placement, once every control exists; later ones come from resizeEvent and from the
    // frame's resize event.
    layoutChildren();
    placeCsvButton();
}

// ---- Stock view -------------------------------------------------------------

void MPStocksFrame::ViderStocks() {
    // The keys are reset before the list is cleared: clearing can move the scroll bar, and with
    // both keys empty its handler reads no page of the series being left.
    m_serie = 0;
    m_suite.reset();
    m_avant.reset();
    m_choixLache.reset();
    LstStocks->clear();
    // Back to the top now, so that the shorter list to come is not taken as scrolled to its end.
    LstStocks->verticalScrollBar()->setValue(0);
}

// Shows the first page of a series, or an empty list when the raw material has none (null or
// invalid value). The previous series' keys and let-go choice are dropped first, since they mean
// nothing in the new one.
void MPStocksFrame::AfficherStocks(const QVariant& idstockserie) {
    ViderStocks();
    if (idstockserie.isNull() || !idstockserie.isValid()) {
        LstStocks->setProperty("Tag", QStringLiteral("0"));
        return;
    }
    const qint32 serie = KorvaneFunctions::CLng(idstockserie);
    LstStocks->setProperty("Tag", QString::number(serie));
    m_serie = serie;
    addOperations(RawMaterials::LireOperationsStockPage(serie, PageOperations));
    // A list view selects its first row when filled; the click handler follows.
    if (QTreeWidgetItem* first = LstStocks->topLevelItem(0)) {
        // Done after addOperations has returned, when m_chargement is released, so that the change
        // of current row reaches LstStocks_ItemClick and fills the combo box with the first
        // operation's cell.
        LstStocks->setCurrentItem(first);
        first->setSelected(true);
    }
}

// Appends the page after the last row held. Gives false, without a query, when no operation
// follows.
bool MPStocksFrame::LireSuiteStocks() {
    if (!m_suite) return false;
    addOperations(RawMaterials::LireOperationsStockPage(m_serie, PageOperations, m_suite));
    return true;
}

// Puts back the page before the first row held. m_avant is set only once rows have been released
// at the top or a backward page reports more before it, so a list still at its beginning gives
// false.
bool MPStocksFrame::LirePrecedentsStocks() {
    if (!m_avant) return false;
    addOperations(RawMaterials::LireOperationsStockPageAvant(m_serie, PageOperations, *m_avant), true);
    return true;
}

// Adds a page at the bottom, or at the top with enTete, then trims the other end to
// OperationsTenues rows. Only the key on the side just read comes from the page; the opposite one
// is moved by releaseRows, and only if rows go.
void MPStocksFrame::addOperations(const RawMaterials::StockOpsPage& page, bool enTete) {
    // Restored on leaving, by an exception too, so a failure cannot leave the scroll and selection
    // handlers switched off.
    const QScopedValueRollback<bool> chargement(m_chargement, true);
    // The row at the view's top stays there whatever comes or goes around it.
    QTreeWidgetItem* vue = LstStocks->itemAt(0, 0);
    QList<QTreeWidgetItem*> rows;
    rows.reserve(page.lignes.size());
    QTreeWidgetItem* choisie = nullptr;
    for (qsizetype i = 0; i < page.lignes.size(); ++i) {
        const RawMaterials::StockOpLigne& l = page.lignes[i];
        auto* row = new QTreeWidgetItem({l.operation, l.quantite, l.cellule, l.entree, l.fab, l.dateheure});
        row->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        row->setData(0, TagRole, l.idstockop);
        row->setData(0, KeyRole, QStringLiteral("Op") + QString::number(l.idstockop));
        // The stored date, not the one displayed: where a page before or after this row starts.
        row->setData(0, CleRole, page.cles.value(i).dateheureop);
        rows << row;
        if (m_choixLache && m_choixLache->idstockop == l.idstockop) choisie = row;
    }
    if (enTete) {
        LstStocks->insertTopLevelItems(0, rows);
    } else {
        LstStocks->addTopLevelItems(rows);
    }
    const int excess = LstStocks->topLevelItemCount() - OperationsTenues;
    if (enTete) {
        m_avant.reset();
        // For a page read backwards, suite means that more operations precede it; its rows are
        // already back in date order, so the next backward read starts from the first one.
        if (page.suite && !rows.isEmpty()) m_avant = page.premiere;
        // The surplus leaves at the bottom. Were the limit 500 with 600 rows present, rows 500 to
        // 599 would go and m_suite would become the key of row 499, even if the end of the series
        // had been reached before.
        if (excess > 0) releaseRows(LstStocks->topLevelItemCount() - excess, excess);
    } else {
        m_suite.reset();
        if (page.suite && !rows.isEmpty()) m_suite = page.derniere;
        if (excess > 0) releaseRows(0, excess);
    }
    // The chosen operation has come back into view range: its row is selected again and the kept
    // copy is no longer needed. This comes before the scroll below, because making a row current
    // can move the view.
    if (choisie) {
        LstStocks->setCurrentItem(choisie);
        choisie->setSelected(true);
        m_choixLache.reset();
    }
    if (vue && LstStocks->indexOfTopLevelItem(vue) >= 0) LstStocks->scrollToItem(vue, QAbstractItemView::PositionAtTop);
}

// Removes count rows from one end of the list; from is 0 for the top, otherwise the block must
// reach the last row. Called while m_chargement is set, so that neither the selection change nor
// the scrolling is taken for the user's.
void MPStocksFrame::releaseRows(int from, int count) {
    QTreeWidgetItem* current = LstStocks->currentItem();
    const int at = current ? LstStocks->indexOfTopLevelItem(current) : -1;
    if (at >= from && at < from + count) {
        // The chosen operation is kept for the buttons until it is shown again.
        if (current->isSelected()) m_choixLache = Choix{current->data(0, TagRole).toInt(), current->text(2)};
        // Cleared before the rows go: when its current row is removed, the view would otherwise
        // make a neighbour current, and the buttons would act on an operation nobody chose.
        LstStocks->setCurrentItem(nullptr);
        LstStocks->clearSelection();
    }
    // The first or last row kept becomes the page's edge: where reading starts again.
    const bool tete = from == 0;
    // Index before the removal: releasing rows 0 to 99 keeps row 100 as the edge, releasing 500 to
    // 599 keeps row 499. The item is fetched now because the indexes shift once rows are taken
    // out.
    const int edge = tete ? from + count : from - 1;
    QTreeWidgetItem* kept = LstStocks->topLevelItem(edge);
    // From the last to the first, so the indexes still to be removed stay valid. takeTopLevelItem
    // hands the item over to the caller, who must delete it.
    for (int i = from + count - 1; i >= from; --i) delete LstStocks->takeTopLevelItem(i);
    if (!kept) return;
    if (tete) m_avant = cleOf(kept);
    else m_suite = cleOf(kept);
}

// The operation the buttons act on: the current row if it is also selected, else the one whose row
// was released, else none. It is a copy, id and cell as listed, and does not depend on the row
// staying alive.
std::optional<MPStocksFrame::Choix> MPStocksFrame::choix() const {
    QTreeWidgetItem* op = LstStocks->currentItem();
    if (op && op->isSelected()) return Choix{op->data(0, TagRole).toInt(), op->text(2)};
    return m_choixLache;
}

void MPStocksFrame::ChargerCellules() {
    ShellDb::FillCombo(CmbChangerCellule, KorvaneData::GetCelluleList(0, 0), true);
}

// Changes only whether the button is seen; whether it can be pressed is left to the window that
// connects it.
void MPStocksFrame::SetPyxoldeVisible(bool visible) {
    BtnStocksPyxoldeMP->setVisible(visible);
}

void MPStocksFrame::LstStocks_ItemClick(QTreeWidgetItem* item) {
    // The current row becomes null when the list is emptied or loses its selection; the combo box
    // then keeps its text.
    if (!item) return;
    Trap("FrmMP.LstStocks_ItemClick", Report, {item->text(0), item->data(0, KeyRole)},
         [&] { CmbChangerCellule->setEditText(item->text(2)); });
}

// ---- Adjustment ---------------------------------------------------------------

int MPStocksFrame::VScrollAjustValue() const {
    return -VScrollAjust->value();
}

// The single place that negates on writing, as VScrollAjustValue does on reading: 500 kg is stored
// as -500, nearer the top of the bar.
void MPStocksFrame::SetVScrollAjustValue(int value) {
    VScrollAjust->setValue(-value);
}

void MPStocksFrame::BtnAjust_Click() {
    Trap("FrmMP.BtnAjust_Click", Report, {}, [&] {
        const std::optional<Choix> op = choix();
        const QString cellule = op ? op->cellule : QString();
        // Zero means nothing was posted (no raw material, an empty field or 0 kg): the typed text
        // stays and nothing is reloaded. With no operation chosen, the adjustment is posted with
        // an empty cell.
        if (RawMaterials::PosterAjustement(m_host.IDMPCourant(), cellule, TxtAjust->text()) == 0) return;
        TxtAjust->setText(QStringLiteral("0"));
        m_host.ListerMP();
        m_host.AfficherMP();
    });
}

void MPStocksFrame::TxtAjust_GotFocus() {
    m_host.SetDefaultButton(BtnAjust);
}

void MPStocksFrame::TxtAjust_LostFocus() {
    // Whatever the text, leaving the field never fails.
    KorvaneFunctions::ResumeNext("MPStocksFrame.TxtAjust_LostFocus", [&] {
        // The bar follows the typed text only here, on leaving the field. A whole number within
        // ±32000 moves it; 40000 or a text that is no number leaves the bar alone and the text as
        // typed, which is what BtnAjust_Click posts.
        if (const std::optional<qint32> kg = KorvaneFunctions::WholeEntry(TxtAjust->text(), KorvaneFunctions::AnySign))
            if (*kg >= -AjustMax && *kg <= AjustMax) SetVScrollAjustValue(*kg);
    });
    // Given up only if it is still this field's button, so a default set from elsewhere in the
    // meantime is kept.
    if (m_host.DefaultButton() == BtnAjust) m_host.SetDefaultButton(nullptr);
}

void MPStocksFrame::VScrollAjust_Change() {
    // Does not loop: changing the text has no handler that moves the bar.
    TxtAjust->setText(QString::number(VScrollAjustValue()));
}

// ---- Cell change ---------------------------------------------------------------

void MPStocksFrame::BtnChangerCellule_Click() {
    Trap("FrmMP.BtnChangerCellule_Click", Report, {}, [&] {
        const std::optional<Choix> op = choix();
        if (LstStocks->topLevelItemCount() == 0 || !op) {
            KorvaneMain::ErreurListe(LstStocks, QStringLiteral("La liste des opérations de stocks"));
            return;
        }
        const QString cellule = CmbChangerCellule->currentText();
        // A text of 20 characters passes and one of 21 is refused; an empty one passes and means
        // no cell.
        if (!RawMaterials::CelluleValide(cellule)) {
            KorvaneMain::ErreurInvalide(CmbChangerCellule, QStringLiteral("La cellule de destination"));
            return;
        }
        // The cell as listed goes along and is compared with the stored one under the raw
        // material's lock. If they differ, or the operation is gone, the change is refused instead
        // of overwriting another workstation's.
        RawMaterials::ChangerCelluleOperation(op->idstockop, cellule, op->cellule);
        m_host.AfficherMP();
    });
}

void MPStocksFrame::CmbChangerCellule_GotFocus() {
    m_host.SetDefaultButton(BtnChangerCellule);
}

void MPStocksFrame::CmbChangerCellule_LostFocus() {
    if (m_host.DefaultButton() == BtnChangerCellule) m_host.SetDefaultButton(nullptr);
}

// ---- Balance and export -----------------------------------------------------------

void MPStocksFrame::BtnBilanStocks_Click() {
    Trap("FrmMP.BtnBilanStocks_Click", Report, {}, [&] {
        const qint32 idmp = m_host.IDMPCourant();
        if (idmp == 0) return;  // no raw material to balance
        FrmMPBilan bilan(window());
        // The leading "0" makes an unset Tag read as 0, and leaves a number unchanged: "012" is
        // 12.
        const qint32 serie = KorvaneFunctions::CLng(QStringLiteral("0") + LstStocks->property("Tag").toString());
        bool ok = false;
        bilan.SetStock(serie, idmp, Stock::NoStockDate(), ok);
        if (!ok) return;
        bilan.ShowModal();
        // No new series came out of the balance: neither the message nor the refresh is due.
        if (bilan.GetNewSerieID() == 0) return;
        KorvaneFunctions::StatusText(QStringLiteral("Bilan des stocks effectué"), KorvaneFunctions::IconOK, 5000);
        m_host.RafraichirMP();
    });
}

void MPStocksFrame::BtnStocksCSV_Click() {
    Trap("FrmMP.BtnStocksCSV_Click", Report, {}, [&] {
        // A raw material without a series does go on: m_serie is then 0 and the file holds its
        // heading line alone.
        if (m_host.IDMPCourant() == 0) return;  // nothing listed, no name to file it under
        // The whole series, the pages not listed yet too, read as it is written.
        // The file is complete and in its place when this returns (written aside, then
        // renamed): the program that opens it needs no wait for the writing to settle.
        const QString path = RawMaterials::EcrireStocksSerieCSV(m_host.NomMPCourant(), m_serie);
        KorvaneFunctions::SysShell().open(path);
    });
}

// ---- Focus and layout ---------------------------------------------------------------

bool MPStocksFrame::eventFilter(QObject* watched, QEvent* event) {
    // Follows the frame's size and the focus of the two entry fields, so that Enter presses the
    // button beside the field being edited. The combo box is watched together with its inner line
    // edit, as either can receive the focus event. Events are only observed and still reach their
    // widget.
    const QEvent::Type type = event->type();
    if (watched == m_frame && type == QEvent::Resize) {
        placeCsvButton();
    } else if (type == QEvent::FocusIn || type == QEvent::FocusOut) {
        // Focus that comes and goes with the whole window is no entering or
        // leaving of the field (the window may be closing: its host is then gone).
        if (static_cast<QFocusEvent*>(event)->reason() == Qt::ActiveWindowFocusReason) return false;
        const bool in = type == QEvent::FocusIn;
        if (watched == TxtAjust) {
            in ? TxtAjust_GotFocus() : TxtAjust_LostFocus();
        } else if (watched == CmbChangerCellule || watched == CmbChangerCellule->lineEdit()) {
            in ? CmbChangerCellule_GotFocus() : CmbChangerCellule_LostFocus();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void MPStocksFrame::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutChildren();
}

// Gives the list the height left by the two rows below it. For a widget of 400 by 300, the panel
// is 394 by 298 and the list 390 by 222; labels start at 226, fields at 244, buttons at 272,
// ending at 296. The lower bounds of 0 keep a very small frame from giving negative sizes.
void MPStocksFrame::layoutChildren() {
    const int panelLeft = 2;
    PctStocks->setGeometry(panelLeft, 0, std::max(0, width() - panelLeft - Twips60), std::max(0, height() - 2));
    const int listWidth = std::max(0, PctStocks->width() - 4);
    const int listHeight = std::max(0, PctStocks->height() - BelowList);
    LstStocks->setGeometry(0, 0, listWidth, listHeight);

    const int labels = listHeight + Gap;
    const int fields = labels + RowLabelHeight + 2;
    const int buttons = fields + RowHeight + Gap;
    LblAjust->setGeometry(0, labels, CelluleLeft - 4, RowLabelHeight);
    LblChangerCellule->setGeometry(CelluleLeft, labels, 150, RowLabelHeight);
    LblPlusMoins->setGeometry(0, fields, 12, RowHeight);
    TxtAjust->setGeometry(12, fields, 66, RowHeight);
    VScrollAjust->setGeometry(78, fields, 17, RowHeight);
    BtnAjust->setGeometry(99, fields, 40, RowHeight);
    CmbChangerCellule->setGeometry(CelluleLeft, fields, 100, RowHeight);
    BtnChangerCellule->setGeometry(CelluleLeft + 104, fields, 40, RowHeight);
    BtnStocksPyxoldeMP->setGeometry(0, buttons, PyxoldeWidth, RowHeight);
    // Right-aligned with the list, as wide as its caption needs.
    const int bilan = std::clamp(BtnBilanStocks->sizeHint().width(), BilanWidth, std::max(BilanWidth, listWidth));
    // The upper bound above is never under 230, as std::clamp requires its limits in order even
    // when the list is narrower. With a list of 390 and a caption needing 260, the button starts
    // at 130.
    BtnBilanStocks->setGeometry(listWidth - bilan, buttons, bilan, RowHeight);
}

void MPStocksFrame::placeCsvButton() {
    // Measured on the frame, the button's parent: in a frame 400 wide, the 24-pixel button starts
    // at 368, leaving 8 pixels at its right.
    BtnStocksCSV->move(m_frame->width() - BtnStocksCSV->width() - Twips120, 0);
}
