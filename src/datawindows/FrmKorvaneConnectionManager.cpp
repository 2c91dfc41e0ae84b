/*
 * Edits the stored connections in a two-column tree of address and option. Form_Load fills the
 * rows from ReadManaged, the buttons change only the rows, and BtnOK_Click gathers them into a new
 * ManagedList, writes it and ends the program. The bold font is the only record of the default
 * connection while the window is open: BtnParDefaut_Click sets it and DefaultRow reads it back.
 * Changing fonts for any other purpose would therefore change what is saved.
 */
#include "datawindows/FrmKorvaneConnectionManager.h"

#include "data/ConnectionSettings.h"
#include "data/DataHooks.h"
#include "base/ErrorHandler.h"
#include "shell/Saisie.h"
#include "base/Status.h"
#include "base/UiServices.h"
#include "shell/WindowProcs.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPainter>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using KorvaneFunctions::Report;
using KorvaneFunctions::Trap;
namespace Settings = KorvaneData::ConnectionSettings;

namespace {

// A small database drum, the rows' icon.
QIcon databaseIcon() {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor body(70, 120, 190), top(140, 180, 230);
    p.setPen(QPen(QColor(40, 70, 120), 1));
    p.setBrush(body);
    p.drawRect(QRectF(2.5, 4, 11, 8.5));
    p.drawEllipse(QRectF(2.5, 10, 11, 4.5));
    // This borderless fill hides the upper half of the bottom ellipse's outline, which runs from y
    // 10 to 14.5 with its middle at 12.25. It spans x 3 to 13 and so spares the side lines, whose
    // pen covers 2 to 3 and 13 to 14.
    p.setPen(Qt::NoPen);
    p.drawRect(QRectF(3, 4, 10, 8.5));
    p.setPen(QPen(QColor(40, 70, 120), 1));
    p.setBrush(top);
    p.drawEllipse(QRectF(2.5, 1.5, 11, 4.5));
    return QIcon(pm);
}

void setBold(QTreeWidgetItem* item, bool bold) {
    for (int c = 0; c < item->columnCount(); ++c) {
        // Starts from the cell's own font, so only the weight changes.
        QFont f = item->font(c);
        f.setBold(bold);
        item->setFont(c, f);
    }
}

// Column 0 speaks for the whole row, since setBold treats all columns alike.
bool isBold(const QTreeWidgetItem* item) { return item->font(0).bold(); }

}  // namespace

FrmKorvaneConnectionManager::FrmKorvaneConnectionManager(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FrmKorvaneConnectionManager"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);

    LstDatabases = KorvaneMain::Named(new QTreeWidget(this), "LstDatabases");
    LstDatabases->setColumnCount(2);
    LstDatabases->setHeaderLabels({QStringLiteral("Serveur"), QStringLiteral("Option")});
    LstDatabases->setRootIsDecorated(false);
    LstDatabases->setUniformRowHeights(true);
    LstDatabases->setAllColumnsShowFocus(true);
    LstDatabases->setSelectionMode(QAbstractItemView::SingleSelection);
    // The last column would otherwise stretch too; this way Option keeps its 80 pixels and the
    // address takes the rest.
    LstDatabases->header()->setStretchLastSection(false);
    LstDatabases->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    LstDatabases->setColumnWidth(1, 80);
    LstDatabases->setMinimumSize(400, 170);

    ChkMasquer = KorvaneMain::Named(new QCheckBox(QStringLiteral("&Ne pas afficher la fenêtre de connexion au démarrage"), this), "ChkMasquer");
    BtnModifier = KorvaneMain::Named(new QPushButton(QStringLiteral("&Modifier"), this), "BtnModifier");
    BtnParDefaut = KorvaneMain::Named(new QPushButton(QStringLiteral("Par &défaut"), this), "BtnParDefaut");
    BtnAjouter = KorvaneMain::Named(new QPushButton(QStringLiteral("&Ajouter"), this), "BtnAjouter");
    BtnSupprimer = KorvaneMain::Named(new QPushButton(QStringLiteral("&Supprimer"), this), "BtnSupprimer");
    BtnOK = KorvaneMain::Named(new QPushButton(QStringLiteral("&Enregistrer"), this), "BtnOK");
    BtnQuit = KorvaneMain::Named(new QPushButton(QStringLiteral("&Fermer"), this), "BtnQuit");
    // Rows are numbered sections of database.dat (with their user, password and
    // name): adding and removing them here is not offered.
    BtnAjouter->setEnabled(false);
    BtnSupprimer->setEnabled(false);
    BtnOK->setDefault(true);
    // Keeps Enter on "Enregistrer" even when one of these buttons has the focus.
    for (QPushButton* b : {BtnModifier, BtnParDefaut, BtnAjouter, BtnSupprimer, BtnQuit}) b->setAutoDefault(false);

    auto* side = new QVBoxLayout;
    side->addWidget(BtnModifier);
    side->addWidget(BtnParDefaut);
    side->addSpacing(8);
    side->addWidget(BtnAjouter);
    side->addWidget(BtnSupprimer);
    side->addStretch(1);
    auto* top = new QHBoxLayout;
    top->addWidget(LstDatabases, 1);
    top->addLayout(side);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(BtnOK);
    bottom->addWidget(BtnQuit);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->addLayout(top, 1);
    layout->addWidget(ChkMasquer);
    layout->addLayout(bottom);

    connect(BtnParDefaut, &QPushButton::clicked, this, &FrmKorvaneConnectionManager::BtnParDefaut_Click);
    connect(BtnModifier, &QPushButton::clicked, this, &FrmKorvaneConnectionManager::BtnModifier_Click);
    connect(LstDatabases, &QTreeWidget::itemDoubleClicked, this, &FrmKorvaneConnectionManager::LstDatabases_DblClick);
    connect(BtnOK, &QPushButton::clicked, this, &FrmKorvaneConnectionManager::BtnOK_Click);
    connect(BtnQuit, &QPushButton::clicked, this, &FrmKorvaneConnectionManager::BtnQuit_Click);

    Form_Load();
}

void FrmKorvaneConnectionManager::addRow(const QString& address, const QString& option) {
    // Passing the tree as parent appends the item and gives the tree ownership, so rows stand in
    // the order of the calls and need no delete.
    auto* item = new QTreeWidgetItem(LstDatabases, {address, option});
    // value(1) yields an empty icon if the list is not filled yet, so Form_Load sets
    // ImgLstDatabase before it adds rows.
    item->setIcon(0, ImgLstDatabase.value(1));
}

// Returns the first bold row, counted from 0, or -1 when none is bold, which can also happen in a
// filled list.
int FrmKorvaneConnectionManager::DefaultRow() const {
    for (int i = 0; i < LstDatabases->topLevelItemCount(); ++i)
        if (isBold(LstDatabases->topLevelItem(i))) return i;
    return -1;
}

void FrmKorvaneConnectionManager::Form_Load() {
    Trap("FrmKorvaneConnectionManager.Form_Load", Report, {}, [&] {
        setWindowTitle(KorvaneData::ProductTitle + QStringLiteral(" - Gestionnaire de connexions"));
        // The empty icon at 0 is a placeholder that puts the drum at index 1, where addRow looks
        // for it.
        ImgLstDatabase = {QIcon(), databaseIcon()};
        KorvaneMain::InitForm(this);
        // As a slot, Form_Load can be called again; without the clearing, the rows would then
        // appear twice.
        LstDatabases->clear();
        const Settings::ManagedList list = Settings::ReadManaged();
        for (const auto& row : list.rows) addRow(row.address, row.option);
        if (list.defaultRow >= 0) {
            // BtnParDefaut_Click marks the current item, so the selection has to come first. A
            // defaultRow of -1 skips both and leaves no row bold.
            LstDatabases->setCurrentItem(LstDatabases->topLevelItem(list.defaultRow));
            BtnParDefaut_Click();
        }
        ChkMasquer->setChecked(list.hideChooser);
    });
}

void FrmKorvaneConnectionManager::BtnParDefaut_Click() {
    Trap("FrmKorvaneConnectionManager.BtnParDefaut_Click", Report, {}, [&] {
        QTreeWidgetItem* selected = LstDatabases->currentItem();
        // Visits every row so that at most one stays bold: moving the default from row 0 to row 2
        // clears 0 and sets 2. With no current item, all rows lose the mark and DefaultRow returns
        // -1.
        for (int i = 0; i < LstDatabases->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = LstDatabases->topLevelItem(i);
            setBold(item, item == selected);
        }
    });
}

void FrmKorvaneConnectionManager::BtnModifier_Click() {
    Trap("FrmKorvaneConnectionManager.BtnModifier_Click", Report, {}, [&] {
        QTreeWidgetItem* item = LstDatabases->currentItem();
        if (LstDatabases->topLevelItemCount() == 0 || !item) return;
        Saisie dlg(this);
        dlg.Add(QStringLiteral("URL"), Saisie::Text, item->text(0), 0);
        dlg.Add(QStringLiteral("Option"), Saisie::Text, item->text(1), 0);
        dlg.Resize(260);
        dlg.SetFocusField(dlg.Txt(1));
        KorvaneFunctions::ShowModal(dlg);
        // An empty address discards the whole edit, the option included, whereas an empty option
        // is accepted. The same item is changed in place, so its position and its default mark
        // survive. Nothing reaches the file until BtnOK_Click.
        if (dlg.OK() && !dlg.Value(1).toString().isEmpty()) {
            item->setText(0, dlg.Value(1).toString());
            item->setText(1, dlg.Value(2).toString());
            KorvaneFunctions::StatusText(QStringLiteral("Connexion modifiée !"), KorvaneFunctions::IconOK, 5000);
        }
    });
}

// The signal's item and column are not needed: the click has already made the row current, and
// BtnModifier_Click works on the current row.
void FrmKorvaneConnectionManager::LstDatabases_DblClick() { BtnModifier_Click(); }

void FrmKorvaneConnectionManager::BtnOK_Click() {
    Trap("FrmKorvaneConnectionManager.BtnOK_Click", Report, {}, [&] {
        Settings::ManagedList list;
        for (int i = 0; i < LstDatabases->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = LstDatabases->topLevelItem(i);
            list.rows.append({item->text(0), item->text(1)});
        }
        // The rows were appended in tree order from 0, so the index from DefaultRow fits list.rows
        // as it is.
        list.defaultRow = DefaultRow();
        list.hideChooser = ChkMasquer->isChecked();
        // Written before the dialog closes: an exception here skips accept() and EndProgram(), and
        // the edits stay on screen.
        Settings::WriteManaged(list);
        accept();
        // The next start reads the new list.
        KorvaneData::EndProgram();
    });
}

void FrmKorvaneConnectionManager::BtnQuit_Click() {
    // The edits live only in the tree's items, so closing drops them without touching the file.
    Trap("FrmKorvaneConnectionManager.BtnQuit_Click", Report, {}, [&] { reject(); });
}

namespace DataWindows {

void ShowConnectionManagerWindow() {
    FrmKorvaneConnectionManager window;
    // The result is not read, because BtnOK_Click has already done the saving inside the dialog.
    KorvaneFunctions::ShowModal(window);
}

}  // namespace DataWindows
