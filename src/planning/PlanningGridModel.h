#pragma once
// The compartment grid's own model: per cell a text, an icon of the grid's
// image list, a text colour, bold, and whether the text wraps; headers by
// column. The trip editor's table view draws it; tests read it directly.
#include "planning/GridCell.h"

#include <QAbstractTableModel>
#include <QIcon>
#include <QList>
#include <QStringList>

namespace Planning {

class PlanningGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // Qt::UserRole + 1: true when the cell's text is drawn on one line.
    static constexpr int SingleLineRole = Qt::UserRole + 1;
    // Qt::UserRole + 2: the cell's icon number (-1 none).
    static constexpr int IconRole = Qt::UserRole + 2;

    explicit PlanningGridModel(QObject* parent = nullptr);

    void setRows(const QList<GridRow>& rows);
    void clearRows() { setRows({}); }
    const QList<GridRow>& rows() const { return m_rows; }
    // The cell at row (0-based) and column (1..16); an empty cell outside.
    GridCell cell(int row, int col) const;
    void setIcons(const QList<QIcon>& icons) { m_icons = icons; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // What a double click on a line's cell of the column does, for the
    // column's and the cells' tool tips; empty for the hidden columns.
    static QString DoubleClickTip(int col);
    // Keys and headers of the 16 columns, in order.
    static const QStringList& Keys();
    static const QStringList& Headers();

private:
    QList<GridRow> m_rows;
    QList<QIcon> m_icons;
};

}  // namespace Planning
