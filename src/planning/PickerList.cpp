/*
 * Builds the widgets of a picker dialog and fills its list. BuildPicker creates the list and two
 * buttons and hands back pointers to them, with no signal connected, so the caller wires the
 * buttons. AjouterLignes and AjouterLigneVide append rows to a list they are given and do not
 * clear it first.
 */
#include "planning/PickerList.h"

#include "shell/FrmKorvaneMain.h"
#include "shell/WindowProcs.h"
#include "shelldb/DbListUtils.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace Planning {

namespace {
// Small icon of a record row (main window's status images).
constexpr int RowIcon = 9;
}  // namespace

void AjouterLignes(QTreeWidget* list, const QList<LignePicker>& rows, int rightColumn) {
    QIcon icone;
    // Index 9 needs at least ten images; with fewer, or with no main window, the rows go in
    // without an icon.
    if (auto* main = FrmKorvaneMain::instance(); main && main->ImgLstStatus.size() > RowIcon)
        icone = QIcon(main->ImgLstStatus.at(RowIcon));
    for (const LignePicker& r : rows) {
        auto* item = new QTreeWidgetItem(list, r.cells);
        if (!icone.isNull()) item->setIcon(0, icone);
        if (rightColumn >= 0) item->setTextAlignment(rightColumn, Qt::AlignRight | Qt::AlignVCenter);
        // The test is on presence, so a depot numbered 0 still gets a colour call.
        if (r.iddepot) ShellDb::SetLigneColorWithDepot(item, *r.iddepot);
    }
}

// Constructing the item with the list as parent both appends it and gives the list its ownership.
void AjouterLigneVide(QTreeWidget* list) { new QTreeWidgetItem(list, QStringList()); }

PickerFrame BuildPicker(QDialog* dialog, const char* listName, const QStringList& headers, const QList<QPair<int, int>>& widths) {
    PickerFrame f;
    f.list = KorvaneMain::Named(new QTreeWidget(dialog), listName);
    f.list->setHeaderLabels(headers);
    f.list->setRootIsDecorated(false);
    f.list->setAllColumnsShowFocus(true);
    for (const auto& [col, w] : widths) f.list->setColumnWidth(col, w);
    f.ok = KorvaneMain::Named(new QPushButton(QStringLiteral("&OK"), dialog), "BtnOK");
    f.fermer = KorvaneMain::Named(new QPushButton(QStringLiteral("&Fermer"), dialog), "BtnFermer");
    auto* boutons = new QHBoxLayout;
    boutons->addStretch();
    boutons->addWidget(f.ok);
    boutons->addWidget(f.fermer);
    // Building the layout on the dialog installs it, so the dialog must not have one already.
    auto* tout = new QVBoxLayout(dialog);
    tout->addWidget(f.list);
    tout->addLayout(boutons);
    return f;
}

}  // namespace Planning
