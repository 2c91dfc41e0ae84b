#pragma once
// Conversion of a database of the older stock model (stock per cell kept in
// the series rows, order lines linked to stock through link tables) into the
// stock ledger, run once by the schema upgrade.
namespace Stock {

// Reads commande_mp_stock, stock_mp_lien, stock_entree.idstockop and the cell
// and quantity of stock_serie; fills commande_mp_produit, links receipts to
// their series, gives each operation its series' cell, sets the dates of each
// series and the current series and stock of each raw material. Links whose
// order line or operation cannot be found are left out. Running it again on
// the same tables changes nothing more.
void ConvertStocks();

}  // namespace Stock
