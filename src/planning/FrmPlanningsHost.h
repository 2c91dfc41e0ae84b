#pragma once
// What the frames of the planning board ask of the board itself. Each tab's
// frame (orders, lines to make, stock batches, trips, notes to invoice,
// tolerances) is built apart from FrmPlannings and reaches the depot filter,
// the refill and the shared buttons only through this.
#include <QtGlobal>

class QTreeWidget;

class FrmPlanningsHost {
public:
    virtual ~FrmPlanningsHost() = default;
    // The depot of the filter (CmbDepot); 0 for every depot.
    virtual qint32 DepotFiltre() const = 0;
    // The board's procedures: the refill of the frame shown, and "Modifier"
    // on its selected row (a double-click on a row does the same).
    virtual void Lister() = 0;
    virtual void BtnModif_Click() = 0;
    // A click on a date column's header: back to the query's order.
    virtual void LstDate_ColumnClick(QTreeWidget* list, int column) = 0;
    // "Créer BF", on the board's button row, follows the lines to make.
    virtual bool CreerBFEnabled() const = 0;
    virtual void SetCreerBFEnabled(bool enabled) = 0;
};
