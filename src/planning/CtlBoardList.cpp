#include "planning/CtlBoardList.h"

#include "base/Compat.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>

namespace {
const char* const kRowMime = "application/x-quiverton-board-row";
}

CtlBoardList::CtlBoardList(QWidget* parent) : QTreeWidget(parent) {}

void CtlBoardList::mousePressEvent(QMouseEvent* e) {
    // Only the left button selects and drags.
    if (e->button() != Qt::LeftButton) return;
    QTreeWidget::mousePressEvent(e);
}

void CtlBoardList::startDrag(Qt::DropActions) {
    QTreeWidgetItem* it = currentItem();
    if (!dragKey || !it || !it->isSelected() || !Compat::IsNumeric(dragKey(it))) return;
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
