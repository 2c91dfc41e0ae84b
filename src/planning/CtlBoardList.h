#pragma once
// A list of the planning board: report rows, drags of one row to the other
// lists, and the drop handed to the board (after the drag has ended: the drop
// refills the board, which may remove the list the row came from). Its
// columns and flags are declared with the frame that shows it
// (Plannings…Frame.ui, PrePlanningPanel.ui). Below it, the fill and the
// selection rules the board's frames share.
#include <QColor>
#include <QList>
#include <QTreeWidget>

#include <functional>

namespace Planning {
struct BoardRow;
}  // namespace Planning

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

namespace Planning {

// Row data role of the board's lists: the icon number of column c is at BoardIconRole + c.
inline constexpr int BoardIconRole = Qt::UserRole + 10;
// How long the board's status texts stay, in milliseconds.
inline constexpr int BoardStatusMs = 5000;

// How a refill gives back the row that was selected, by its position: the
// trips and order lines select it and scroll to it (none when the list is now
// shorter); the other lists only reselect that position.
enum class BoardRefill { SelectShow, Reselect };

// Fills a board list with its rows (texts, status icons, depot colours, bold
// rows, the client's comments kept for later), right-aligning the columns given.
void FillBoardList(QTreeWidget* list, const QList<BoardRow>& rows, BoardRefill rule, const QList<int>& rightAligned = {});
// The selected row: the current one when selected, else the first selected; none.
QTreeWidgetItem* BoardSelection(QTreeWidget* list);
// The status icon number of a row's column.
int BoardIconOf(QTreeWidgetItem* item, int column);
// A colour stored as the original's long value.
QColor BoardColour(qint32 colour);
// However small the board is made, a list shows that many rows: counted in
// rows below its header, not in lines of text, which the header, the frame
// and the scroll bar would eat.
void KeepRowsShown(QTreeWidget* list, int rows);

}  // namespace Planning
