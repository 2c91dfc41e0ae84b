#pragma once
// Indexes the planning board's reads need, added at start to a site made
// before the fresh schema declared them, on every engine.

namespace KorvaneData {

// The transfer lines of a depot are read by their destination
// (commande_produit.iddepotdest): without its index every refresh of the
// board's transfer tab scanned the whole order-line history. Does nothing
// where the index exists (and on a MariaDB site whose upgrade has not brought
// the column yet).
void AddBoardIndexes();

}  // namespace KorvaneData
