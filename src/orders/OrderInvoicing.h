#pragma once
// Whether an order line has been invoiced: asked by the line editor (an
// invoiced line keeps its price) and by the deletions and exports.
#include <QtGlobal>

namespace Orders {

// Yes when the line is on at least one delivery note of its client and every
// such note is invoiced or marked not to invoice (facture '1' or '2'); no
// when it is on none, or on one still to invoice ('0').
bool EstFacture(qint32 idproduit);

}  // namespace Orders
