#pragma once
// The stock ledger: one signed operation per row of stock_op, in whole kg, in
// the raw material's current series (mp.idstockserie). Operations are 32-bit;
// every sum of them is 64-bit, as are the columns that keep one. Stock is always summed
// from the operations; mp.quantitemp and stock_depot.quantitemp are caches
// rewritten after every change made here.
//
// Letters (first character kept): 'E' receipt, 'S' batch use, 'M' sold as
// such, 'A' adjustment, 'R' carried by a cell balance, '0'..'9' cell cleaned
// (quantity 0; the running stock of the cell starts again from zero).
//
// The caches are kept from running sums per series and per cell (tables
// stock_cumul, stock_cumul_cellule), so that one operation costs the same
// whatever the length of its series. Those sums stay right only while every
// write to stock_op goes through the procedures below (StocksChange,
// StocksAjouterOp, StocksModifierOp, StocksSupprimerOp). After any other
// write, StocksRecalcComplet rebuilds them from the whole series: it is the
// repair path, and the reference the running sums are tested against.
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QVariant>

namespace Stock {

// 01/01/2000 00:00 handed to a stock procedure means "now".
QDateTime NoStockDate();

// Appends one operation to the raw material's current series, creating the
// series (dated at the operation) when it has none, then rewrites the cached
// totals; all in one transaction. The receipt number is stored for 'E' and 'R'
// or when not 0, else NULL. Nothing is validated. Gives the new idstockop.
qint32 StocksChange(qint32 idmp, const QString& nocellule, qint32 idstockentree, qint32 quantiteop,
                    const QString& lettre, const QDateTime& dateheure);

// The current series of the raw material; 0 when none (no row, NULL).
qint32 StocksSerieID(qint32 idmp);

// Yes while the operation's series is some raw material's current series
// (a missing operation counts as series 0).
bool StocksModifiable(qint32 idstockop);

// Stock of one cell, or of all cells with "%", at a date-time (operations of
// that minute included), walking the current series in order of creation.
qint64 StocksQuantite(qint32 idmp, const QString& nocellule, const QDateTime& dateheure);

// The stock now of every cell of the raw materials' current series, each as
// StocksQuantite(idmp, cell, NoStockDate()) gives it (cells compared exactly),
// in a few statements whatever the length of the series: cells never cleaned
// are read from the running sums, with the operations dated since they were
// brought up; a cleaned cell from its operations after its last cleaning.
// A cell missing from a raw material's map holds nothing.
QHash<qint32, QHash<QString, qint64>> StocksQuantiteCellules(const QList<qint32>& idmps);

// Rewrites mp.quantitemp (all cells, now) and the quantitemp of each existing
// stock_depot row of the raw material (each cell walked apart, in date order),
// from the running sums; operations whose date has come since are counted in.
void StocksRecalcQuantite(qint32 idmp);

// The repair path: rebuilds the running sums of the current series from all
// its operations, then rewrites the cached totals as StocksRecalcQuantite.
void StocksRecalcComplet(qint32 idmp);

// The cell to draw the raw material from: the first cell of the depot's list,
// else the cell of the oldest incoming operation of the current series, else
// of its oldest other one; empty when none.
QString GetCellule(qint32 idmp, qint32 iddepot);

// Adds an operation to a given series without touching the cached totals
// (the cell balance writes a new series, then recomputes once). The receipt
// number is bound as given (null QVariant = NULL). Gives the new idstockop.
qint32 StocksAjouterOp(qint32 idstockserie, const QVariant& idstockentree, qint32 quantiteop, const QString& nocellule,
                       const QString& lettrechangement, const QString& dateheureop);

// Rewrites the quantity of an operation, and its date-time text unless it is
// null; the cached totals are left to the caller's StocksRecalcQuantite.
// Nothing happens for an operation that does not exist.
void StocksModifierOp(qint32 idstockop, qint32 quantiteop, const QString& dateheureop = QString());

// Deletes an operation; the cached totals are left to the caller.
void StocksSupprimerOp(qint32 idstockop);

// The totals of a raw material computed from the whole ledger as the cached
// ones are defined: `total` for mp.quantitemp, and one per stock_depot row
// whose depot exists. What StocksRecalcComplet writes and the tests compare to.
struct LedgerTotals {
    qint64 total = 0;
    QHash<qint32, qint64> depots;  // iddepot -> kg
    bool operator==(const LedgerTotals&) const = default;
};
LedgerTotals ComputeLedgerTotals(qint32 idmp);

}  // namespace Stock
