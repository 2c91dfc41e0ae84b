#pragma once
// A list of the planning board: report rows, drags of one row to the other
// lists, and the drop handed to the board (after the drag has ended: the drop
// refills the board, which may remove the list the row came from). Its
// columns and flags are declared with the board (FrmPlannings.ui).
#include <QTreeWidget>

#include <functional>

class CtlBoardList : public QTreeWidget {
    Q_OBJECT
public:
    explicit CtlBoardList(QWidget* parent = nullptr);

    // The text that identifies a draggable row; empty: the row is not dragged.
    std::function<QString(QTreeWidgetItem*)> dragKey;
    std::function<void(QTreeWidget*)> onDrop;

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void startDrag(Qt::DropActions) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;
};
