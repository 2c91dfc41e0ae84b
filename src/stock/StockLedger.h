#pragma once
// The stock ledger: one signed operation per row of stock_op, in whole kg, in
// the raw material's current series (mp.idstockserie). Stock is always summed
// from the operations; mp.quantitemp and stock_depot.quantitemp are caches
// rewritten after every change made here.
//
// Letters (first character kept): 'E' receipt, 'S' batch use, 'M' sold as
// such, 'A' adjustment, 'R' carried by a cell balance, '0'..'9' cell cleaned
// (quantity 0; the running stock of the cell starts again from zero).
#include <QDateTime>
#include <QString>

namespace KorvaneAppData {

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

// Stock of one cell, or of all cells with "%", at a date-time (operations of
// that minute included), walking the current series in order of creation.
qint32 StocksQuantite(qint32 idmp, const QString& nocellule, const QDateTime& dateheure);

// Rewrites mp.quantitemp (all cells, now) and the quantitemp of each existing
// stock_depot row of the raw material (each cell walked apart, in date order).
void StocksRecalcQuantite(qint32 idmp);

}  // namespace KorvaneAppData
