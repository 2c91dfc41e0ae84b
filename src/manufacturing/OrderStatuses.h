#pragma once
// The statuses of order lines and orders, computed from the trips that carry
// the lines and the delivery notes made on them, never typed:
//   '0' on no trip, '1' planned, '2' delivery note made, '3' delivered.
// An order follows its least advanced line. Also the deletion of an order
// line with everything that hangs on it, and the look-ups from an order or a
// line to its client.
#include <QtGlobal>

namespace Manufacturing {

// Stores the line's status, then its order's.
void CalcStatutProduit(qint32 idproduit);
// Stores the order's status when its lines give another one; an order without
// lines, or whose stored status is NULL, keeps it.
void CalcStatutCommande(qint32 idcommande);
// Brings every order not yet at '3' in line with its stored line statuses.
void CalcStatutCommandes();

// Deletes the line and its account operations, batch links, composition,
// raw-material row, trip and pre-planning loads, in one transaction; the
// accounts it drew on get their remaining quantity back. Batches, stock
// operations, the order and the statuses are left alone.
void DeleteProduit(qint32 idproduit);

// The client of an order, of an order line; 0 when there is none.
qint32 GetCommandeClientID(qint32 idcommande);
qint32 GetProduitClientID(qint32 idproduit);

}  // namespace Manufacturing
