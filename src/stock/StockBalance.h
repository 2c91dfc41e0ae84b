#pragma once
// The cell balance's carry-forward and compaction: a cell of the old series
// is carried into the new one as the receipts its estimated quantity still
// accounts for (oldest used up first) plus every later operation; a series is
// then compacted by netting its negative corrections against its entries,
// oldest first. Carried entries keep their receipt numbers, which is what the
// trace follows from a batch back to the receipts.
#include <QDateTime>
#include <QString>

namespace Stock {

// Carries one cell from the old series into the new one at the balance date,
// given the estimated quantity and the cleaning letter ("N" none, a digit: the
// cell was emptied). Gives the estimated quantity. One transaction.
qint32 StocksBilanCellule(qint32 ancienneSerie, qint32 nouvelleSerie, qint32 idmp, const QString& nocellule, qint32 quantite,
                          const QString& lettre, const QDateTime& date);

// Nets the negative "R" corrections of the series up to the date against its
// entries ("E"/"R" above 0), oldest first, over all cells: updates as it goes,
// then deletes the used-up operations in the order they were marked. One
// transaction.
void StocksBilan(qint32 idstockserie, qint32 idmp, const QDateTime& date);

}  // namespace Stock
