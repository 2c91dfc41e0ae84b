#pragma once
// Raw material leaving stock: the batch lines of a batch ("S") and the
// raw-material order lines delivered from stock ("M"). Each line keeps the key
// of its operation, so that a second run after a re-weighing rewrites that
// operation instead of adding one, and only while its series is current.
#include <QString>

namespace Stock {

// Debits the lines of the batch in idfabmp order: a line without operation
// books its weighed quantity (its target when not weighed) dated at its
// weighing, or gets the link 0 when weighed as zero; a debited line follows a
// new weighing (quantity and date) while StocksModifiable allows it. A batch
// without lines only beeps. One transaction; always gives the empty text.
QString StocksFabrication(qint32 idfab);

// Debits a raw-material order line (its weighed quantity, "M", dated at the
// row's dateheure or now), or rewrites its operation's quantity while
// allowed; an order line made of batches runs StocksFabrication on each of
// its batches once. One transaction.
void StocksProduit(qint32 idproduit);

}  // namespace Stock
