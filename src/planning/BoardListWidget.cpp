/*
 * Tree list whose rows can be dragged onto another list of this kind. The drag carries the row's
 * key under a private MIME type, and a list accepts it when its onDrop callback is set. The drop
 * isn't handled on the spot but passed to onDrop from a timer.
 */
#include "planning/BoardListWidget.h"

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

BoardListWidget::BoardListWidget(QWidget* parent) : QTreeWidget(parent) {}

void BoardListWidget::mousePressEvent(QMouseEvent* e) {
    // Only the left button selects and drags.
    if (e->button() != Qt::LeftButton) return;
    QTreeWidget::mousePressEvent(e);
}

void BoardListWidget::startDrag(Qt::DropActions) {
    QTreeWidgetItem* it = currentItem();
    // Without a key callback, a selected current row and a numeric key, no drag starts.
    if (!dragKey || !it || !it->isSelected() || !Compat::IsNumeric(dragKey(it))) return;
    auto* drag = new QDrag(this);
    auto* mime = new QMimeData;
    mime->setData(QString::fromLatin1(kRowMime), dragKey(it).toUtf8());
    drag->setMimeData(mime);
    drag->exec(Qt::MoveAction);
}

void BoardListWidget::dragEnterEvent(QDragEnterEvent* e) {
    if (onDrop && e->mimeData()->hasFormat(QString::fromLatin1(kRowMime))) e->acceptProposedAction();
}

void BoardListWidget::dragMoveEvent(QDragMoveEvent* e) {
    if (onDrop && e->mimeData()->hasFormat(QString::fromLatin1(kRowMime))) e->acceptProposedAction();
}

void BoardListWidget::dropEvent(QDropEvent* e) {
    if (!onDrop) return;
    e->acceptProposedAction();
    // The source may be destroyed before the timer fires; the handler then receives null, as it
    // does when the source isn't a tree.
    QPointer<QTreeWidget> source = qobject_cast<QTreeWidget*>(e->source());
    auto handler = onDrop;
    // The handler runs from the event loop after the drop event has been handled, so it may refill
    // the lists. Passing this as context cancels the call if the widget is destroyed first.
    QTimer::singleShot(0, this, [handler, source] { handler(source.data()); });
}
