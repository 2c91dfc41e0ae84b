#include "planning/CtlBoardList.h"

#include "base/Compat.h"
#include "shelldb/DbListUtils.h"
#include "planning/BoardLists.h"
#include "shell/FrmKorvaneMain.h"
#include "shell/ListUtils.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>

namespace {

const char* const kRowMime = "application/x-quiverton-board-row";

QIcon statusImage(int number) {
    if (number < 0) return {};
    if (auto* main = FrmKorvaneMain::instance(); main && main->ImgLstStatus.size() > number) return QIcon(main->ImgLstStatus.at(number));
    return {};
}

// The row whose position (from 1) is remembered: the selected one, else 1.
int positionRetenue(QTreeWidget* list) {
    QTreeWidgetItem* it = list->currentItem();
    if (!it || !it->isSelected()) {
        const QList<QTreeWidgetItem*> sel = list->selectedItems();
        it = sel.isEmpty() ? nullptr : sel.first();
    }
    return it ? list->indexOfTopLevelItem(it) + 1 : 1;
}

}  // namespace

CtlBoardList::CtlBoardList(QWidget* parent) : QTreeWidget(parent) {}

void CtlBoardList::mousePressEvent(QMouseEvent* e) {
    // Only the left button selects and drags.
    if (e->button() != Qt::LeftButton) return;
    QTreeWidget::mousePressEvent(e);
}

void CtlBoardList::startDrag(Qt::DropActions) {
    QTreeWidgetItem* it = currentItem();
    if (!dragKey || !it || !it->isSelected() || !KorvaneFunctions::IsNumeric(dragKey(it))) return;
    auto* drag = new QDrag(this);
    auto* mime = new QMimeData;
    mime->setData(QString::fromLatin1(kRowMime), dragKey(it).toUtf8());
    drag->setMimeData(mime);
    drag->exec(Qt::MoveAction);
}

void CtlBoardList::dragEnterEvent(QDragEnterEvent* e) {
    if (onDrop && e->mimeData()->hasFormat(QString::fromLatin1(kRowMime))) e->acceptProposedAction();
}

void CtlBoardList::dragMoveEvent(QDragMoveEvent* e) {
    if (onDrop && e->mimeData()->hasFormat(QString::fromLatin1(kRowMime))) e->acceptProposedAction();
}

void CtlBoardList::dropEvent(QDropEvent* e) {
    if (!onDrop) return;
    e->acceptProposedAction();
    QPointer<QTreeWidget> source = qobject_cast<QTreeWidget*>(e->source());
    auto handler = onDrop;
    QTimer::singleShot(0, this, [handler, source] { handler(source.data()); });
}

namespace Planning {

QColor BoardColour(qint32 c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

void FillBoardList(QTreeWidget* list, const QList<BoardRow>& rows, BoardRefill rule, const QList<int>& right) {
    using KorvaneMain::TagRole;
    const int pos = positionRetenue(list);
    list->clear();
    QList<QTreeWidgetItem*> items;
    items.reserve(rows.size());
    const int cols = list->columnCount();
    for (const BoardRow& r : rows) {
        auto* item = new QTreeWidgetItem;
        item->setText(0, r.text);
        item->setIcon(0, statusImage(r.icon));
        item->setData(0, BoardIconRole, r.icon);
        item->setData(0, TagRole, r.tag);
        for (int c = 0; c < r.cells.size() && c + 1 < cols; ++c) {
            const BoardCell& cell = r.cells[c];
            item->setText(c + 1, cell.text);
            if (cell.icon >= 0) item->setIcon(c + 1, statusImage(cell.icon));
            item->setData(c + 1, BoardIconRole, cell.icon);
        }
        for (int c : right) item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
        if (r.iddepot) ShellDb::SetLigneColorWithDepot(item, *r.iddepot);
        for (int c = 0; c < r.cells.size() && c + 1 < cols; ++c)
            if (r.cells[c].colour) item->setForeground(c + 1, BoardColour(*r.cells[c].colour));
        if (r.textColour) item->setForeground(0, BoardColour(*r.textColour));
        if (r.bold)
            for (int c = 1; c < cols; ++c) {
                QFont f = item->font(c);
                f.setBold(true);
                item->setFont(c, f);
            }
        if (r.idclient != 0) {
            item->setData(0, Qt::UserRole + 20, r.idclient);
            item->setData(0, Qt::UserRole + 21, r.commentaireClient);
            item->setData(0, Qt::UserRole + 22, r.commentaireCommande);
        }
        items << item;
    }
    list->addTopLevelItems(items);
    if (rule == BoardRefill::SelectShow) {
        if (list->topLevelItemCount() >= pos) {
            QTreeWidgetItem* it = list->topLevelItem(pos - 1);
            list->setCurrentItem(it);
            it->setSelected(true);
            list->scrollToItem(it);
        }
    } else {
        // The rows are all new, none selected: only the kept position is.
        if (pos >= 1 && pos <= list->topLevelItemCount()) list->topLevelItem(pos - 1)->setSelected(true);
    }
}

QTreeWidgetItem* BoardSelection(QTreeWidget* list) {
    QTreeWidgetItem* it = list->currentItem();
    if (it && it->isSelected()) return it;
    const QList<QTreeWidgetItem*> sel = list->selectedItems();
    return sel.isEmpty() ? nullptr : sel.first();
}

int BoardIconOf(QTreeWidgetItem* it, int column) { return it->data(column, BoardIconRole).toInt(); }

void KeepRowsShown(QTreeWidget* list, int rows) {
    list->addTopLevelItem(new QTreeWidgetItem(QStringList(QStringLiteral("0"))));
    const int row = list->sizeHintForRow(0);
    delete list->takeTopLevelItem(0);
    list->setMinimumHeight(list->header()->sizeHint().height() + rows * row + list->horizontalScrollBar()->sizeHint().height() +
                           2 * list->frameWidth());
}

}  // namespace Planning
