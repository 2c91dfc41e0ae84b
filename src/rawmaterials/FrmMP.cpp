/*
 * Builds and runs the window that lists raw materials on the left, shows the selected one's card
 * on the right, and hosts three panels for its stocks, components and nutritional values. ListerMP
 * refills the list from the database layer and AfficherMP then loads the current row into the card
 * and the panels. Refilling is done with the list's signals blocked, so code that refills or
 * selects a row must call AfficherMP itself. Saving goes the other way: cardInput gathers the
 * fields, ValiderCarte checks them, EnregistrerMP stores them, and the list and card are read
 * again. The Pyxolde buttons send the raw materials out, or fetch a JSON list of stocks and adjust
 * one raw material per entry.
 */
#include "rawmaterials/FrmMP.h"

#include "data/AppData.h"
#include "data/SiteSettings.h"
#include "manufacturing/ManufacturingData.h"
#include "rawmaterials/MPCard.h"
#include "rawmaterials/MPComposantsFrame.h"
#include "rawmaterials/MPStocksFrame.h"
#include "rawmaterials/MPValeursFrame.h"
#include "rawmaterials/PyxoldeExchange.h"
#include "base/Platform.h"
#include "shell/WindowSize.h"
#include "shell/CommandRegistry.h"
#include "shell/Commands.h"
#include "base/Compat.h"
#include "base/ErrorHandler.h"
#include "shell/FieldValidation.h"
#include "shell/ListUtils.h"
#include "base/SettingsStore.h"
#include "base/Status.h"
#include "base/TextUtils.h"
#include "base/UiServices.h"
#include "shell/WindowProcs.h"
#include "shelldb/CtlListe.h"
#include "shelldb/FieldLengths.h"

#include <algorithm>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QTreeWidget>

using KorvaneMain::KeyRole;
using KorvaneFunctions::Propagate;
using KorvaneFunctions::Report;
using KorvaneMain::TagRole;
using KorvaneFunctions::Trap;
using RawMaterials::CardField;

namespace {

// Window sizes are stored in twips, 15 to the pixel.
using KorvaneMain::TwipsPerPixel;

// Designed geometry, in pixels. The client area is 16635 × 8460 twips.
constexpr int DesignWidth = 16635 / TwipsPerPixel;
// Both divisions come out whole at 15 twips to the pixel: 16635 / 15 = 1109 wide and 8460 / 15 =
// 564 high.
constexpr int DesignHeight = 8460 / TwipsPerPixel;
constexpr int Margin = 8;
constexpr int ListWidth = 385;
constexpr int ButtonHeight = 25;
constexpr int StockFrameHeight = 250;
constexpr int CardWidth = 368;
constexpr int CardHeight = 312;
constexpr int DepotColumnWidth = 65;
// A depot column grows to its name and its widest stock up to this: a stock
// cut at its end reads as another number.
constexpr int MaxDepotColumnWidth = 130;
// Floor for the name column, even when the depot columns leave less. In a list 385 wide, four
// depot columns of 65 leave 385 - 24 - 260 = 101, so the name column still takes 120 and the
// columns together are wider than the list.
constexpr int MinNameColumnWidth = 120;

// The card's rows.
constexpr int RowTop = 20;
// A step of 26 under fields 22 high leaves 4 pixels between rows. Row 10, the last one, starts at
// 280 and ends at 302, inside the card's 312; one more row would need a higher CardHeight.
constexpr int RowStep = 26;
constexpr int FieldHeight = 22;
constexpr int LabelWidth = 126;
constexpr int FieldLeft = 136;
// The fields of the left part end 8 pixels before this, at 264. The side column then runs from 272
// to 360, 8 pixels short of the card's right edge.
constexpr int SideLeft = 272;
constexpr int SideWidth = 88;

// Rows count from 0, so rowY(0) is 20 and rowY(2) is 20 + 2 * 26 = 72, relative to the card and
// not to the window.
int rowY(int row) { return RowTop + row * RowStep; }

const QString kTitle = QStringLiteral("Supprimer une matière première");

}  // namespace

// The order matters. The frames must exist before the panels that are built into them, and all
// three panels before Form_Load, which calls into them. The resize at the top comes before any
// child exists, but a hidden widget gets its resize event only when it is shown, so Form_Resize
// does not run too early; it is called by hand at the end.
FrmMP::FrmMP(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FrmMP"));
    setWindowTitle(QStringLiteral("Matières premières"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(DesignWidth, DesignHeight);

    buildLeftColumn();
    FrameStocks = KorvaneMain::Named(new QGroupBox(QStringLiteral("Opérations depuis le dernier arrivage"), this), "FrameStocks");
    FrameComposants = KorvaneMain::Named(new QGroupBox(QStringLiteral("Composants"), this), "FrameComposants");
    FrameMP = KorvaneMain::Named(new QGroupBox(QStringLiteral("Infos matière première"), this), "FrameMP");
    FrameValeurs = KorvaneMain::Named(new QGroupBox(QStringLiteral("Valeurs nutritionnelles"), this), "FrameValeurs");
    const int middleLeft = Margin + ListWidth + 4;
    // At the design size this is 1109 - 8 - 385 - 368 - 16 = 332 wide, starting at 397.
    // Form_Resize computes the same width from the live sizes, so a change to the gaps has to be
    // made in both places.
    FrameStocks->setGeometry(middleLeft, Margin, DesignWidth - Margin - ListWidth - CardWidth - 16, StockFrameHeight);
    FrameComposants->setGeometry(middleLeft, Margin + StockFrameHeight + 6, FrameStocks->width(), 200);
    // QRect::right() is the last pixel inside the rectangle, hence the + 1 before the gap of 8:
    // 728 + 1 + 8 = 737.
    FrameMP->setGeometry(FrameStocks->geometry().right() + 1 + 8, Margin, CardWidth, CardHeight);
    FrameValeurs->setGeometry(FrameMP->x(), Margin + CardHeight + 6, CardWidth, 200);
    buildCard();

    m_stocks = new MPStocksFrame(*this, FrameStocks);
    m_composants = new MPComposantsFrame(*this, FrameComposants);
    m_valeurs = new MPValeursFrame(*this, FrameValeurs);

    // This signal also covers moves made with the keyboard. The item is null when the list loses
    // its current row, and there is then nothing to load.
    connect(LstMP, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (item) LstMP_ItemClick(item);
    });
    connect(ChkAfficherTout, &QCheckBox::toggled, this, &FrmMP::ChkAfficherTout_Click);
    // toggled is emitted only when the state really changes. Code that sets this box calls
    // ChkSacs_Click afterwards, so that the quantity field follows in either case.
    connect(ChkSacs, &QCheckBox::toggled, this, &FrmMP::ChkSacs_Click);
    connect(BtnAjoutMP, &QPushButton::clicked, this, &FrmMP::BtnAjoutMP_Click);
    connect(BtnSupprMP, &QPushButton::clicked, this, &FrmMP::BtnSupprMP_Click);
    connect(BtnOK, &QPushButton::clicked, this, &FrmMP::BtnOK_Click);
    connect(BtnFermer, &QPushButton::clicked, this, &FrmMP::BtnFermer_Click);
    connect(BtnEnvoiPyxolde, &QPushButton::clicked, this, &FrmMP::BtnEnvoiPyxolde_Click);
    connect(BtnStocksPyxolde, &QPushButton::clicked, this, &FrmMP::BtnStocksPyxolde_Click);
    m_stocks->BtnStocksPyxoldeMP->setEnabled(true);
    connect(m_stocks->BtnStocksPyxoldeMP, &QPushButton::clicked, this, &FrmMP::BtnStocksPyxoldeMP_Click);

    Form_Load();
    Form_Resize();
}

// Creates the list and the row of buttons under it. Only the horizontal places and the sizes are
// final here; the buttons get their vertical place from Form_Resize.
void FrmMP::buildLeftColumn() {
    LstMP = KorvaneMain::Named(new QTreeWidget(this), "LstMP");
    LstMP->setColumnCount(1);
    LstMP->setHeaderLabels({QStringLiteral("Nom")});
    LstMP->setRootIsDecorated(false);
    LstMP->setUniformRowHeights(true);
    LstMP->setAllColumnsShowFocus(true);
    LstMP->setSelectionMode(QAbstractItemView::SingleSelection);
    // Otherwise the last column would be stretched to fill the list, and the widths set by
    // Form_Load and fitDepotColumns would not hold for it.
    LstMP->header()->setStretchLastSection(false);
    LstMP->setGeometry(Margin, Margin, ListWidth, DesignHeight - Margin - ButtonHeight - 12);

    BtnAjoutMP = KorvaneMain::Named(new QPushButton(QStringLiteral("&Ajouter"), this), "BtnAjoutMP");
    BtnSupprMP = KorvaneMain::Named(new QPushButton(QStringLiteral("&Supprimer"), this), "BtnSupprMP");
    ChkAfficherTout = KorvaneMain::Named(new QCheckBox(QStringLiteral("Afficher tout"), this), "ChkAfficherTout");
    BtnEnvoiPyxolde = KorvaneMain::Named(new QPushButton(QStringLiteral("Envoi MP Pyxolde"), this), "BtnEnvoiPyxolde");
    BtnStocksPyxolde = KorvaneMain::Named(new QPushButton(QStringLiteral("Récup. stocks Pyxolde"), this), "BtnStocksPyxolde");
    BtnFermer = KorvaneMain::Named(new QPushButton(QStringLiteral("&Fermer"), this), "BtnFermer");
    int left = Margin;
    const std::pair<QWidget*, int> row[] = {
        {BtnAjoutMP, 80}, {BtnSupprMP, 80}, {ChkAfficherTout, 100}, {BtnEnvoiPyxolde, 120}, {BtnStocksPyxolde, 140}};
    // Each widget starts 4 pixels after the one before: 8, 92, 176, 280 and 404, the last ending
    // at 544. The row is longer than the list is wide and runs on below the middle frames, which
    // Form_Resize ends at the list's bottom.
    for (auto [w, width] : row) {
        w->setGeometry(left, 0, width, ButtonHeight);
        left += width + 4;
    }
    BtnFermer->resize(80, ButtonHeight);
    for (QPushButton* b : {BtnAjoutMP, BtnSupprMP, BtnEnvoiPyxolde, BtnStocksPyxolde, BtnFermer}) b->setAutoDefault(false);
}

// Fills the card from top to bottom through small helpers that create a widget, place it and give
// it the card as parent, so the card owns it and the coordinates are relative to it.
void FrmMP::buildCard() {
    QWidget* card = FrameMP;
    auto label = [card](const QString& text, int x, int y, int w) {
        auto* l = new QLabel(text, card);
        l->setGeometry(x, y, w, FieldHeight);
        return l;
    };
    auto edit = [card](const char* name, int x, int y, int w) {
        auto* e = KorvaneMain::Named(new QLineEdit(card), name);
        e->setGeometry(x, y, w, FieldHeight);
        return e;
    };
    auto check = [card](const char* name, const QString& text, int x, int y, int w) {
        auto* c = KorvaneMain::Named(new QCheckBox(text, card), name);
        c->setGeometry(x, y, w, FieldHeight);
        return c;
    };
    auto pick = [card](const char* name, int y) {
        auto* p = KorvaneMain::Named(new CtlListe(card), name);
        // From 136 to 264, thus 128 wide, the same as the text fields of the rows below.
        p->setGeometry(FieldLeft, y, SideLeft - 8 - FieldLeft, FieldHeight);
        return p;
    };

    label(QStringLiteral("Nom :"), Margin, rowY(0), 40);
    TxtNomMP = edit("TxtNomMP", 50, rowY(0), SideLeft - 8 - 50);
    LabelIDMP = KorvaneMain::Named(label(QString(), SideLeft, rowY(0), SideWidth), "LabelIDMP");

    ChkDLC = check("ChkDLC", QStringLiteral("DLC"), Margin, rowY(1), 60);
    ChkDLC->setToolTip(QStringLiteral("Date limite de consommation"));
    ChkAfficher = check("ChkAfficher", QStringLiteral("Afficher"), 74, rowY(1), 80);
    LblPrix = KorvaneMain::Named(label(QStringLiteral("Prix /t :"), 160, rowY(1), 50), "LblPrix");
    TxtPrix = edit("TxtPrix", 210, rowY(1), SideLeft - 8 - 210);

    ChkSacs = check("ChkSacs", QStringLiteral("Sacs :"), Margin, rowY(2), 62);
    ChkSacs->setToolTip(QStringLiteral("Contenance des sacs"));
    TxtQuantiteSac = edit("TxtQuantiteSac", 74, rowY(2), 50);
    label(QStringLiteral("kg"), 128, rowY(2), 20);
    label(QStringLiteral("Densité :"), 160, rowY(2), 50);
    TxtDensite = edit("TxtDensite", 210, rowY(2), SideLeft - 8 - 210);

    label(QStringLiteral("Complément :"), Margin, rowY(3), LabelWidth);
    CmbComplement = pick("CmbComplement", rowY(3));
    label(QStringLiteral("Mode d'emploi :"), Margin, rowY(4), LabelWidth);
    CmbModeEmploi = pick("CmbModeEmploi", rowY(4));
    label(QStringLiteral("N° fabricant :"), Margin, rowY(5), LabelWidth);
    CmbFabricant = pick("CmbFabricant", rowY(5));

    const int fieldWidth = SideLeft - 8 - FieldLeft;
    auto* codesLabel = label(QStringLiteral("Code(s) formulation :"), Margin, rowY(6), LabelWidth);
    TxtCodeFormule = edit("TxtCodeFormule", FieldLeft, rowY(6), fieldWidth);
    for (QWidget* w : {static_cast<QWidget*>(codesLabel), static_cast<QWidget*>(TxtCodeFormule)})
        w->setToolTip(QStringLiteral("Séparés par un point-virgule"));
    label(QStringLiteral("Code art. échange :"), Margin, rowY(7), LabelWidth);
    TxtCodeEchange = edit("TxtCodeEchange", FieldLeft, rowY(7), fieldWidth);
    label(QStringLiteral("Code article :"), Margin, rowY(8), LabelWidth);
    TxtCodeFacture = edit("TxtCodeFacture", FieldLeft, rowY(8), fieldWidth);
    label(QStringLiteral("Code EAN-13 :"), Margin, rowY(9), LabelWidth);
    TxtCodeEAN = edit("TxtCodeEAN", FieldLeft, rowY(9), fieldWidth);
    label(QStringLiteral("Qté résiduelle fab :"), Margin, rowY(10), LabelWidth);
    TxtQuantiteResiduelle = edit("TxtQuantiteResiduelle", FieldLeft, rowY(10), 70);
    label(QStringLiteral("kg"), FieldLeft + 74, rowY(10), 20);

    label(QStringLiteral("Dépôts :"), SideLeft, rowY(1), SideWidth);
    LstDepots = KorvaneMain::Named(new QListWidget(card), "LstDepots");
    // From 72 down to 274, that is 4 pixels above the save button, which starts at 278.
    LstDepots->setGeometry(SideLeft, rowY(2), SideWidth, rowY(10) - 6 - rowY(2));
    LstDepots->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A depot's name on two lines rather than cut: the list is narrow.
    LstDepots->setWordWrap(true);
    LstDepots->setTextElideMode(Qt::ElideNone);
    BtnOK = KorvaneMain::Named(new QPushButton(QStringLiteral("Enregi&strer"), card), "BtnOK");
    BtnOK->setGeometry(SideLeft, rowY(10) - 2, SideWidth, 26);
    BtnOK->setAutoDefault(false);

    // Tab order follows the card from top to bottom.
    QWidget* order[] = {TxtNomMP,      ChkDLC,         ChkAfficher,    TxtPrix,        ChkSacs,
                        TxtQuantiteSac, TxtDensite,     CmbComplement,  CmbModeEmploi,  CmbFabricant,
                        TxtCodeFormule, TxtCodeEchange, TxtCodeFacture, TxtCodeEAN,     TxtQuantiteResiduelle,
                        LstDepots,      BtnOK};
    // setTabOrder links only two widgets at a time, so the chain is built pair by pair from the
    // start. A new field must be put in the array at its place.
    for (size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);

    // These fields report their focus to eventFilter, which picks the default button for the name
    // and selects the whole text in the others.
    for (QLineEdit* e : {TxtNomMP, TxtCodeEAN, TxtCodeEchange, TxtCodeFacture, TxtCodeFormule, TxtPrix, TxtQuantiteSac})
        e->installEventFilter(this);
    // The first string of each entry is the object name that edit() gave the field, followed by
    // the table and column it is stored in. Renaming a field means changing both.
    ShellDb::LimitFields(card, {{"TxtNomMP", "mp", "nommp"},
                                    {"TxtPrix", "mp", "prix"},
                                    {"TxtCodeFormule", "mp", "codeformule"},
                                    {"TxtCodeEchange", "mp", "codeechange"},
                                    {"TxtCodeFacture", "mp", "codefacture"},
                                    {"TxtCodeEAN", "mp", "codeean"}});
}

// ---- FrmMPHost ----------------------------------------------------------------

qint32 FrmMP::IDMPCourant() const {
    // Row keys are "MP" followed by the id, so "MP12" gives 12. With no current row the result is
    // 0, which BtnOK_Click takes as nothing to save.
    const QTreeWidgetItem* item = LstMP->currentItem();
    if (!item) return 0;
    return item->data(0, KeyRole).toString().mid(2).toInt();
}

// Read from the field and not from the list, so it includes typing that has not been saved yet.
QString FrmMP::NomMPCourant() const { return TxtNomMP->text(); }

// Keeps at most one default button among those set through here: the former one loses the mark
// before the new one gets it. A null button leaves the window with none, and Enter is then not
// handled by keyPressEvent.
void FrmMP::SetDefaultButton(QPushButton* button) {
    if (m_default && m_default != button) m_default->setDefault(false);
    m_default = button;
    if (button) button->setDefault(true);
}

QPushButton* FrmMP::DefaultButton() const { return m_default; }

// ---- Opening, list, layout, closing ---------------------------------------------

void FrmMP::Form_Load() {
    Trap("FrmMP.Form_Load", Report, {}, [&] {
        KorvaneMain::InitForm(this);
        LstDepots->clear();
        LstMP->setColumnCount(1);
        // First estimate of the name column: 385 - 24 = 361, less 65 for each depot column added
        // below. It stays in force when there is no depot column; otherwise fitDepotColumns
        // replaces it once the rows are there.
        int nameWidth = LstMP->width() - 24;
        // Without this option the depot list on the card stays empty as well, and cardInput then
        // leaves the depots of the card unset instead of reporting that none is ticked.
        if (KorvaneData::GetBaseOption("AfficherStocksMP", "0") == QLatin1String("1")) {
            for (const RawMaterials::DepotStock& d : RawMaterials::Depots()) {
                auto* entry = new QListWidgetItem(d.nomdepot, LstDepots);
                entry->setData(Qt::UserRole, d.iddepot);
                entry->setFlags(entry->flags() | Qt::ItemIsUserCheckable);
                entry->setCheckState(Qt::Unchecked);
                // Such a depot can be ticked on the card but gets no column in the list.
                if (!d.avecStock) continue;
                const int col = LstMP->columnCount();
                LstMP->setColumnCount(col + 1);
                QTreeWidgetItem* header = LstMP->headerItem();
                header->setText(col, d.nomdepot);
                header->setData(col, KeyRole, QStringLiteral("depot") + QString::number(d.iddepot));
                // ListerMP reads the depot id back from here to match each column with a raw
                // material's stocks, so a depot column without this tag would stay blank.
                header->setData(col, TagRole, d.iddepot);
                header->setTextAlignment(col, Qt::AlignRight | Qt::AlignVCenter);
                LstMP->setColumnWidth(col, DepotColumnWidth);
                nameWidth -= DepotColumnWidth;
            }
            nameWidth = std::max(nameWidth, MinNameColumnWidth);
        }
        LstMP->setColumnWidth(0, nameWidth);

        // Only the display depends on this option. AfficherMP fills the price and cardInput reads
        // it even when hidden, so saving a card hands back the price it was loaded with.
        const bool prix = KorvaneData::GetBaseOption("AfficherPrixMP", "0") == QLatin1String("1");
        LblPrix->setVisible(prix);
        TxtPrix->setVisible(prix);
        // An option that is no number shows the buttons no more than "0" does.
        const QString pyxolde = KorvaneFunctions::Decimales(KorvaneData::GetBaseOption("PyxoldeActive", "0"));
        // The number test comes first, so that CDbl is never given a text that is no number.
        const bool pyxoldeOn = KorvaneFunctions::IsNumeric(pyxolde) && KorvaneFunctions::CDbl(pyxolde) == 1;
        BtnEnvoiPyxolde->setVisible(pyxoldeOn);
        BtnStocksPyxolde->setVisible(pyxoldeOn);
        m_stocks->SetPyxoldeVisible(pyxoldeOn);

        m_valeurs->SetMasquerVides(KorvaneFunctions::GetSetting("MP", "MasquerValVides") == QLatin1String("1"));
        ListerMP();

        CmbComplement->SetList("complement", "idcomplement", "titrecomplement", "titrecomplement");
        CmbComplement->SetID("1");
        CmbModeEmploi->SetList("modeemploi", "idmodeemploi", "titremodeemploi", "titremodeemploi");
        CmbModeEmploi->SetID("1");
        CmbFabricant->SetList("fabricant", "idfabricant", "nomfabricant", "nomfabricant");
        CmbFabricant->AddItemOnTop("0", QStringLiteral("[aucun]"));
        CmbFabricant->SetID(0);

        m_stocks->ChargerCellules();
        // Last, because AfficherMP selects entries in the pick lists filled just above and ticks
        // the depots. ListerMP has already selected the first row, but with signals blocked, so
        // the card has to be loaded here.
        if (LstMP->topLevelItemCount() > 0) AfficherMP();
    });
}

// Rebuilds the rows and leaves the first one selected, whatever was selected before; RafraichirMP
// restores the position for callers that need it. The card is only reset here, so a call to
// AfficherMP must follow.
void FrmMP::ListerMP() {
    Trap("FrmMP.ListerMP", Propagate, {}, [&] {
        // Clearing the list and choosing the first row would each emit currentItemChanged and
        // could load a card halfway through. The view itself still follows, since its updates come
        // from the model, a separate object that is not blocked.
        const QSignalBlocker quiet(LstMP);
        LstMP->clear();
        m_composants->ViderComposants();
        m_valeurs->ViderValeurs();
        resetCard();

        QList<qint32> depotOfColumn;
        // Index 0 stands for column 1, as column 0 is the name; hence col - 1 when the rows are
        // filled.
        for (int col = 1; col < LstMP->columnCount(); ++col) depotOfColumn << LstMP->headerItem()->data(col, TagRole).toInt();
        const int columns = LstMP->columnCount();
        // Rows filled before they join the list, then added at once: a row in
        // the list signals each of its cells' changes to the view.
        QList<QTreeWidgetItem*> items;
        for (const RawMaterials::MPListRow& r : RawMaterials::ListRows(ChkAfficherTout->isChecked())) {
            // Created without a parent. The list takes ownership in addTopLevelItems, and a later
            // clear() deletes the items, so no pointer to a row may be kept across a call to
            // ListerMP.
            auto* item = new QTreeWidgetItem;
            items << item;
            item->setText(0, r.nommp);
            item->setData(0, KeyRole, QStringLiteral("MP") + QString::number(r.idmp));
            for (int col = 1; col < columns; ++col) {
                const qint32 iddepot = depotOfColumn[col - 1];
                item->setTextAlignment(col, Qt::AlignRight | Qt::AlignVCenter);
                const auto stock = r.stocks.constFind(iddepot);
                // A depot without an entry for this raw material shows a blank cell, unlike a
                // stock of zero, which has an entry and goes through FormatQuantite.
                if (stock == r.stocks.constEnd()) {
                    item->setText(col, QStringLiteral(" "));
                    continue;
                }
                item->setText(col, Manufacturing::FormatQuantite(*stock));
                item->setForeground(col, KorvaneFunctions::ColorFromLong(KorvaneData::GetDepotColor(iddepot)));
            }
        }
        LstMP->addTopLevelItems(items);
        // Only now, as the widths are measured on the texts of the rows just added.
        fitDepotColumns();
        // Like the list view it stands for, a filled list has its first row selected.
        if (LstMP->topLevelItemCount() > 0) LstMP->setCurrentItem(LstMP->topLevelItem(0));
    });
}

// Gives each depot column the width of its longest text within the two limits, and the name column
// what is left. With texts 50 and 150 wide the columns get 65 and 130, and the name 385 - 24 - 195
// = 166. Three columns of 130 would leave -29, so the name takes its least width, 120.
void FrmMP::fitDepotColumns() {
    if (LstMP->columnCount() < 2) return;
    int depots = 0;
    for (int col = 1; col < LstMP->columnCount(); ++col) {
        const int width = std::clamp(KorvaneMain::ColumnWidthFromLongestTexts(LstMP, col), DepotColumnWidth, MaxDepotColumnWidth);
        LstMP->setColumnWidth(col, width);
        depots += width;
    }
    LstMP->setColumnWidth(0, std::max(LstMP->width() - 24 - depots, MinNameColumnWidth));
}

// Empties the name and puts the three ticks back to their starting state; the other fields keep
// their content until AfficherMP fills them.
void FrmMP::resetCard() {
    TxtNomMP->clear();
    ChkDLC->setChecked(true);
    ChkSacs->setChecked(false);
    // Called by hand because unticking a box that is already unticked emits no signal.
    ChkSacs_Click();
    ChkAfficher->setChecked(true);
}

// ListerMP reads the box to decide which rows to ask for. The selection goes back to the first
// row, and its card is loaded here because the refill emits no signal.
void FrmMP::ChkAfficherTout_Click() {
    Trap("FrmMP.ChkAfficherTout_Click", Report, {}, [&] {
        ListerMP();
        AfficherMP();
    });
}

// Places everything from the window's current size. The list and the two right-hand frames keep
// their width, the two middle frames take the spare width, and the list's bottom is the line on
// which the lower frames end. It touches nearly every widget, so it must not run before the
// constructor has created them.
void FrmMP::Form_Resize() {
    Trap("FrmMP.Form_Resize", Report, {}, [&] {
        // Before the size is read, so that the layout below works with the size this call leaves.
        KorvaneMain::KeepLeastSize(*this, QSize(MinWidthTwips / TwipsPerPixel, MinHeightTwips / TwipsPerPixel), m_resizing);
        const int innerWidth = width();
        const int innerHeight = height();

        // At the design height of 564 this gives 564 - 8 - 25 - 12 = 519. The list then ends at
        // 527, and the buttons run from 535 to 560. The floor of 0 keeps a very low window from
        // giving a negative height.
        const int listHeight = std::max(0, innerHeight - LstMP->y() - BtnAjoutMP->height() - 12);
        LstMP->resize(LstMP->width(), listHeight);
        const int listBottom = LstMP->y() + listHeight;

        const int rowTop = listBottom + 8;
        for (QWidget* w : {static_cast<QWidget*>(BtnAjoutMP), static_cast<QWidget*>(BtnSupprMP),
                           static_cast<QWidget*>(BtnEnvoiPyxolde), static_cast<QWidget*>(BtnStocksPyxolde)})
            w->move(w->x(), rowTop);
        ChkAfficherTout->move(ChkAfficherTout->x(), rowTop + 2);
        BtnFermer->move(innerWidth - BtnFermer->width() - 4, rowTop - 4);

        const int listRight = LstMP->x() + LstMP->width();
        // The gap of 6 is the one used when the frame was placed. With the list ending at 527 the
        // height is 527 - 258 - 6 = 263, and from its top at 264 the frame ends at 527 as well.
        FrameComposants->resize(FrameComposants->width(),
                                std::max(0, listBottom - (FrameStocks->y() + FrameStocks->height()) - 6));
        FrameValeurs->resize(FrameValeurs->width(), std::max(0, listBottom - (FrameMP->y() + FrameMP->height()) - 6));

        FrameStocks->resize(std::max(0, innerWidth - listRight - FrameMP->width() - 16), FrameStocks->height());
        // After the resize above, since the card's left edge follows the new right edge of the
        // stock frame. The two lower frames below go in the same order for the same reason.
        FrameMP->move(FrameStocks->x() + FrameStocks->width() + 8, FrameMP->y());
        FrameComposants->resize(std::max(0, innerWidth - listRight - FrameValeurs->width() - 16), FrameComposants->height());
        FrameValeurs->move(FrameComposants->x() + FrameComposants->width() + 8, FrameValeurs->y());
    });
}

void FrmMP::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Form_Resize();
}

// Applies the stored size on the first showing only; a window hidden and shown again keeps the
// size the user has given it since. In the constructor it would be too early, as the window cannot
// be in a workspace frame before it exists.
void FrmMP::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_sizeApplied) return;
    m_sizeApplied = true;
    KorvaneMain::ApplyStoredSize(*this, QStringLiteral("MP"), "FrmMP.applyStoredSize");
    Form_Resize();
}

// The key "MP" must be the one showEvent reads, or the stored size would never be found again.
void FrmMP::Form_Unload() {
    KorvaneMain::StoreSize(*this, QStringLiteral("MP"), "FrmMP.Form_Unload");
}

void FrmMP::closeEvent(QCloseEvent* event) {
    // Before the base class accepts the event: the window deletes itself once closed, and its size
    // has to be stored while it still exists.
    Form_Unload();
    QWidget::closeEvent(event);
}

void FrmMP::BtnFermer_Click() {
    // Closing the workspace frame closes the window inside it first.
    KorvaneMain::FormFrame(this)->close();
}

// A plain QWidget has no default button handling as a QDialog has, so Enter is turned into a click
// here. The key arrives when the focused child has not used it itself. With no default button, or
// one that is hidden or disabled, the event goes on to the base class.
void FrmMP::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_default && m_default->isEnabled() &&
        m_default->isVisible()) {
        m_default->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Only observes the focus: the base class's answer is returned, so the field still receives the
// event. The delayed selection has the field as its context object, and is dropped if the field is
// destroyed before it runs.
bool FrmMP::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        if (watched == TxtNomMP) {
            SetDefaultButton(BtnOK);
        } else if (auto* field = qobject_cast<QLineEdit*>(watched)) {
            // After the click that gave the focus, or it would drop the selection again.
            QTimer::singleShot(0, field, [field] { KorvaneMain::SelectAllText(field); });
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- The card -------------------------------------------------------------------

void FrmMP::AfficherMP() {
    // Fills the card and the panels for the current row. The stocks, the id and the name are
    // cleared first, so they are blank if the list is empty or the raw material cannot be read.
    Trap("FrmMP.AfficherMP", Propagate, {}, [&] {
        m_stocks->ViderStocks();
        LabelIDMP->clear();
        TxtNomMP->clear();
        ChkDLC->setChecked(true);
        if (LstMP->topLevelItemCount() == 0) return;
        const auto card = RawMaterials::LireMP(IDMPCourant());
        if (!card) return;
        // No field shows this value. It is kept from the card read to the card saved, where
        // cardInput hands it back.
        m_decided = card->decided;

        TxtNomMP->setText(card->nommp);
        LabelIDMP->setText(QStringLiteral("ID = ") + QString::number(card->idmp));
        ChkDLC->setChecked(card->dlc);
        ChkSacs->setChecked(card->sacs);
        TxtQuantiteSac->setText(card->quantitesac);
        // Needed even after setChecked: going from one raw material to another with the same tick
        // emits no signal.
        ChkSacs_Click();
        TxtDensite->setText(card->densite);
        ChkAfficher->setChecked(card->afficher);
        CmbComplement->SetID(card->idcomplement);
        CmbModeEmploi->SetID(card->idmodeemploi);
        CmbFabricant->SetID(card->idfabricant);
        TxtCodeFormule->setText(card->codeformule);
        TxtCodeEchange->setText(card->codeechange);
        TxtCodeFacture->setText(card->codefacture);
        TxtCodeEAN->setText(card->codeean);
        TxtPrix->setText(card->prix);
        TxtQuantiteResiduelle->setText(card->quantiteresiduelle);

        m_composants->AfficherComposants();
        m_valeurs->AfficherValeurs();
        m_stocks->AfficherStocks(card->idstockserie);

        // The depot list is the same for all raw materials, so each entry is set either way, or
        // ticks of the former card would remain. When stocks are not displayed the list is empty
        // and nothing happens.
        for (int i = 0; i < LstDepots->count(); ++i) {
            QListWidgetItem* entry = LstDepots->item(i);
            entry->setCheckState(card->depots.contains(entry->data(Qt::UserRole).toInt()) ? Qt::Checked : Qt::Unchecked);
        }
    });
}

void FrmMP::LstMP_ItemClick(QTreeWidgetItem* item) {
    // The row's text and key go with the error context. The card itself is loaded through the
    // list's current row, which already is this item when the signal arrives.
    Trap("FrmMP.LstMP_ItemClick", Report, {item ? item->text(0) : QString(), item ? item->data(0, KeyRole) : QVariant()},
         [&] { AfficherMP(); });
}

// Only opens or closes the quantity field. Its text stays, and cardInput passes it on along with
// the state of the box.
void FrmMP::ChkSacs_Click() {
    Trap("FrmMP.ChkSacs_Click", Report, {}, [&] {
        if (ChkSacs->isChecked()) KorvaneMain::EnableField(TxtQuantiteSac);
        else KorvaneMain::DisableField(TxtQuantiteSac);
    });
}

// ---- Adding, saving, deleting ---------------------------------------------------------

RawMaterials::MPCardInput FrmMP::cardInput() const {
    // Texts are taken as typed, without conversion; ValiderCarte judges them before anything is
    // stored.
    RawMaterials::MPCardInput c;
    c.decided = m_decided;
    c.nommp = TxtNomMP->text();
    c.dlc = ChkDLC->isChecked();
    c.sacs = ChkSacs->isChecked();
    c.quantitesac = TxtQuantiteSac->text();
    c.afficher = ChkAfficher->isChecked();
    c.idcomplement = CmbComplement->GetID();
    c.idmodeemploi = CmbModeEmploi->GetID();
    c.idfabricant = CmbFabricant->GetID();
    c.codeformule = TxtCodeFormule->text();
    c.codeechange = TxtCodeEchange->text();
    c.codefacture = TxtCodeFacture->text();
    c.codeean = TxtCodeEAN->text();
    c.prix = TxtPrix->text();
    c.quantiteresiduelle = TxtQuantiteResiduelle->text();
    c.densite = TxtDensite->text();
    // Keeps two cases apart: a filled list with nothing ticked gives an empty set of depots, while
    // a list that was never filled leaves the value unset.
    if (LstDepots->count() > 0) {
        QList<qint32> ticked;
        for (int i = 0; i < LstDepots->count(); ++i)
            if (LstDepots->item(i)->checkState() == Qt::Checked) ticked << LstDepots->item(i)->data(Qt::UserRole).toInt();
        c.depots = ticked;
    }
    return c;
}

void FrmMP::BtnAjoutMP_Click() {
    Trap("FrmMP.BtnAjoutMP_Click", Report, {}, [&] {
        const qint32 idmp = RawMaterials::ProchainIDMP();
        bool added = false;
        // A name refused is asked again as typed.
        const auto name = KorvaneFunctions::InputBoxUntilTaken(QStringLiteral("Entrez le nom de la nouvelle matière première :"),
                                                               QStringLiteral("Ajout de matière première"), QString(), [&](const QString& typed) {
                                                                   // Returning false asks again, returning true ends
                                                                   // the input. The length is checked before anything
                                                                   // is written, so a name too long for its column
                                                                   // never reaches AjouterMP.
                                                                   if (!ShellDb::FitsColumn(LstMP, typed, "mp", "nommp")) return false;
                                                                   added = RawMaterials::AjouterMP(idmp, typed);
                                                                   return true;
                                                               });
        if (!name) return;
        ListerMP();
        // The new row is found by its name, as ListerMP has just selected the first one. If no row
        // bears the name, the first stays selected.
        for (int i = 0; i < LstMP->topLevelItemCount(); ++i) {
            if (LstMP->topLevelItem(i)->text(0) != *name) continue;
            selectRow(i);
            break;
        }
        AfficherMP();
        // The name was accepted but no raw material was created. The window then only shows the
        // row of that name, without the messages about a new one.
        if (!added) return;
        KorvaneFunctions::MsgBox(QStringLiteral("La nouvelle MP a été créée, mais il est nécessaire de définir tous les détails dans le "
                                  "cadre en haut à droite (et d'enregistrer) avant de pouvoir l'utiliser."),
                   KorvaneFunctions::MsgIcon::Information, KorvaneFunctions::MsgButtons::OK, KorvaneFunctions::AppTitle);
        KorvaneFunctions::StatusText(QStringLiteral("Matière première ajoutée !"), KorvaneFunctions::IconOK, 5000);
    });
}

void FrmMP::BtnOK_Click() {
    Trap("FrmMP.BtnOK_Click", Report, {}, [&] {
        if (LstMP->topLevelItemCount() == 0 || IDMPCourant() == 0) return;
        const RawMaterials::MPCardInput card = cardInput();
        if (const auto error = RawMaterials::ValiderCarte(card)) {
            // Turns the field named by the error into the widget to point at. A new CardField
            // value needs a case here, or this stays null.
            QWidget* field = nullptr;
            switch (error->field) {
            case CardField::NomMP: field = TxtNomMP; break;
            case CardField::Densite: field = TxtDensite; break;
            case CardField::QuantiteSac: field = TxtQuantiteSac; break;
            case CardField::Prix: field = TxtPrix; break;
            case CardField::CodeEAN: field = TxtCodeEAN; break;
            }
            KorvaneMain::ErreurInvalide(field, error->phrase);
            return;
        }
        RawMaterials::EnregistrerMP(IDMPCourant(), card);
        // The list and the card are read again, because a saved name or display tick can change
        // the rows themselves.
        RafraichirMP();
    });
}

// Selects without signals, so the caller must load the card. An index outside the list, -1
// included, gives a null item and changes nothing.
void FrmMP::selectRow(int index) {
    QTreeWidgetItem* item = LstMP->topLevelItem(index);
    if (!item) return;
    const QSignalBlocker quiet(LstMP);
    LstMP->setCurrentItem(item);
    LstMP->scrollToItem(item);
}

void FrmMP::RafraichirMP() {
    Trap("FrmMP.RafraichirMP", Propagate, {}, [&] {
        if (LstMP->topLevelItemCount() == 0) return;
        // Taken before ListerMP, which deletes the items. It is the position that is kept, not the
        // id: if the last of 8 rows, position 7, disappears, min(7, 6) selects row 6. With no
        // current row, -1 becomes 0; with a list now empty, the index is -1 and selectRow does
        // nothing.
        const int position = LstMP->indexOfTopLevelItem(LstMP->currentItem());
        ListerMP();
        // A list that got shorter (the raw material is now hidden) keeps its last row.
        selectRow(std::min(std::max(position, 0), LstMP->topLevelItemCount() - 1));
        AfficherMP();
    });
}

void FrmMP::BtnSupprMP_Click() {
    Trap("FrmMP.BtnSupprMP_Click", Report, {}, [&] {
        QTreeWidgetItem* row = LstMP->currentItem();
        const qint32 idmp = IDMPCourant();
        // Ids up to IDMPAutre cannot be deleted, since that raw material stands in for the deleted
        // ones in the modules that used them.
        if (!row || idmp <= RawMaterials::IDMPAutre) return;
        if (KorvaneFunctions::MsgBox(QStringLiteral("Souhaitez-vous supprimer '") + row->text(0) + QStringLiteral("' de la liste ?"),
                       KorvaneFunctions::MsgIcon::None, KorvaneFunctions::MsgButtons::YesNo, kTitle) != KorvaneFunctions::MsgAnswer::Yes)
            return;
        // Looked up only after the first yes. A raw material in use needs a second one, because
        // going on changes the modules listed.
        const QStringList uses = RawMaterials::UtilisationsMP(idmp);
        if (!uses.isEmpty()) {
            QString text = QStringLiteral("Cette matière première est utilisée dans les modules suivants :\n\n");
            for (const QString& use : uses) text += use + QLatin1Char('\n');
            text += QStringLiteral("\nSi vous continuez, la matière première sera remplacée par '") + RawMaterials::NomMPAutre +
                    QStringLiteral("' dans ces modules\n\nContinuer ?");
            if (KorvaneFunctions::MsgBox(text, KorvaneFunctions::MsgIcon::Question, KorvaneFunctions::MsgButtons::YesNo, kTitle, 2) != KorvaneFunctions::MsgAnswer::Yes) return;
        }
        RawMaterials::SupprimerMP(idmp);
        // From here on the row pointer taken above is no longer valid, as the refill deletes the
        // old items.
        ListerMP();
        AfficherMP();
        KorvaneFunctions::StatusText(QStringLiteral("Matière première supprimée !"), KorvaneFunctions::IconOK, 5000);
    });
}

// ---- Exchanges with the production program ----------------------------------------

namespace {

// One entry of the silo-stock reply. A failure has had the error chain's own
// box; it gets the window's, is reported, and the caller goes on: each raw
// material is adjusted whole or not at all, an action of its own.
void adjustEntry(const KorvaneFunctions::JsonValue& entry, const char* source) {
    // Named so that it lives until the function returns, the catch block included; an unnamed
    // temporary would end on its own line.
    const KorvaneFunctions::OwnAction eachRawMaterial;
    // Declared outside the try block so that the error message can name the raw material. It is
    // still 0 if reading the id is what failed.
    qint32 idmp = 0;
    try {
        idmp = RawMaterials::IdMPEntree(entry);
        // Entries naming no raw material are skipped.
        if (KorvaneData::GetMPName(idmp).isEmpty()) return;
        RawMaterials::PyxoldeStocksMP(idmp, entry.member(QStringLiteral("stocks")), KorvaneFunctions::SysClock().now());
    } catch (...) {
        // Taken first, while the exception is being handled and before the message box runs.
        const KorvaneFunctions::KvError failure = KorvaneFunctions::CurrentFailure();
        KorvaneFunctions::MsgBox(QStringLiteral("Erreur sur l'ajustement des stocks pour la MP n°") + QString::number(idmp) + QStringLiteral(" (") +
                       KorvaneData::GetMPName(idmp) + QLatin1Char(')'),
                   KorvaneFunctions::MsgIcon::Critical);
        KorvaneFunctions::HandleError(KorvaneFunctions::Report, QString::fromLatin1(source), {idmp}, failure);
    }
}

}  // namespace

void FrmMP::BtnEnvoiPyxolde_Click() {
    Trap("FrmMP.BtnEnvoiPyxolde_Click", Report, {}, [&] {
        // The call returns a text only when the sending was refused; an empty result means
        // success.
        if (const std::optional<QString> refus = RawMaterials::EnvoiMPPyxolde())
            KorvaneFunctions::MsgBox(*refus, KorvaneFunctions::MsgIcon::Critical, KorvaneFunctions::MsgButtons::OK, QStringLiteral("Erreur d'envoi à Pyxolde"));
        else
            KorvaneFunctions::StatusText(QStringLiteral("Matières premières envoyées à Pyxolde avec succès."), KorvaneFunctions::IconOK, 5000);
    });
}

void FrmMP::BtnStocksPyxolde_Click() {
    Trap("FrmMP.BtnStocksPyxolde_Click", Report, {}, [&] {
        const QString reply = RawMaterials::RecupStocksPyxolde();
        // An empty reply is not parsed but replaced by a default value, so that the one test below
        // covers it too.
        const KorvaneFunctions::JsonValue root = reply.isEmpty() ? KorvaneFunctions::JsonValue() : KorvaneFunctions::ParseJSON(reply);
        // An object (a notice of the web application) holds no entries either.
        if (!root.isList()) {
            KorvaneFunctions::StatusText(QStringLiteral("Impossible de récupérer les stocks depuis Pyxolde"), KorvaneFunctions::IconError2, 5000);
            return;
        }
        KorvaneFunctions::StatusText(QStringLiteral("Récupération des stocks Pyxolde en cours..."), KorvaneFunctions::IconWait1, 5000);
        const qint32 n = root.list().count();
        // Items are numbered from 1, so the last one is n. An empty list skips the loop, and with
        // it the division by n.
        for (qint32 i = 1; i <= n; ++i) {
            adjustEntry(root.list().item(i), "FrmMP.BtnStocksPyxolde_Click");
            // Computed in double, so small steps are not lost: entry 1 of 8 gives 12.5, and the
            // last entry gives 100.
            double percent = double(i) * 100.0 / n;
            KorvaneFunctions::StatusProgress(percent);
        }
        KorvaneFunctions::StatusText(QStringLiteral("Les stocks ont été récupérés de Pyxolde"), KorvaneFunctions::IconOK, 5000);
    });
}

void FrmMP::BtnStocksPyxoldeMP_Click() {
    Trap("FrmMP.BtnStocksPyxoldeMP_Click", Report, {}, [&] {
        if (LstMP->selectedItems().isEmpty()) return;
        const qint32 idmp = IDMPCourant();
        const QString reply = RawMaterials::RecupStocksPyxolde();
        if (reply.isEmpty()) return;
        const KorvaneFunctions::JsonValue root = KorvaneFunctions::ParseJSON(reply);
        if (!root.isList()) return;
        for (qint32 i = 1; i <= root.list().count(); ++i) {
            const KorvaneFunctions::JsonValue& entry = root.list().item(i);
            // The type is tested first, so the id is only read from an object. This read happens
            // outside adjustEntry, so a failure here ends the whole action through Trap instead of
            // moving on to the next entry.
            if (!entry.isDict() || RawMaterials::IdMPEntree(entry) != idmp) continue;
            adjustEntry(entry, "FrmMP.BtnStocksPyxoldeMP_Click");
            // Reached even if the adjustment failed, as adjustEntry reports the failure itself.
            // The search then stops, so only the first entry for this raw material counts.
            RafraichirMP();
            return;
        }
    });
}

namespace RawMaterials {

// Registers how to create the window under its name, so this must run before the window is asked
// for by that name. Each call makes a new window without a parent, which deletes itself when
// closed.
void InstallRawMaterialWindows() {
    KorvaneMain::CommandRegistry::addForm(QStringLiteral("FrmMP"), [] { return new FrmMP; });
}

}  // namespace RawMaterials
