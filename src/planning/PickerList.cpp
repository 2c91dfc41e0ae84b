#include "planning/PickerList.h"

#include "shell/FrmKorvaneMain.h"
#include "shelldb/DbListUtils.h"

#include <QTreeWidget>

namespace Planning {

namespace {
// Small icon of a record row (main window's status images).
constexpr int RowIcon = 9;
}  // namespace

void AjouterLignes(QTreeWidget* list, const QList<LignePicker>& rows, int rightColumn) {
    QIcon icone;
    if (auto* main = FrmKorvaneMain::instance(); main && main->ImgLstStatus.size() > RowIcon)
        icone = QIcon(main->ImgLstStatus.at(RowIcon));
    for (const LignePicker& r : rows) {
        auto* item = new QTreeWidgetItem(list, r.cells);
        if (!icone.isNull()) item->setIcon(0, icone);
        if (rightColumn >= 0) item->setTextAlignment(rightColumn, Qt::AlignRight | Qt::AlignVCenter);
        if (r.iddepot) KorvaneAppData::SetLigneColorWithDepot(item, *r.iddepot);
    }
}

void AjouterLigneVide(QTreeWidget* list) { new QTreeWidgetItem(list, QStringList()); }

}  // namespace Planning
