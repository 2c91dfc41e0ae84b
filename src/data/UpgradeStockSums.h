#pragma once
// The stock running sums (stock_cumul, stock_cumul_cellule) of a database the
// upgrade chain brought up, built from the whole ledger in a few set-based
// statements, so that the first stock operation after the upgrade costs what
// any other does.

namespace KorvaneData {
// Fills the running-sum tables afresh for the current series of every raw
// material, as the stock would compute them now, once the ledger has its
// final shape. MariaDB/MySQL only (the upgrade's engine). Each statement
// reads the ledger once from end to end, joined by key to small work tables,
// so it needs no index on stock_op (an older site has none). The series rows
// are written last, in one statement: until they are there, the stock
// rebuilds a series from its ledger on first use, so a build cut short leaves
// nothing wrong behind. Clears the mark of MarkStockSumsDue at the end.
void BuildStockSums();

// The sums are due from the end of the chain until a build has written them
// all: a table of this name says so, so that a start cut short (in the
// conversion to InnoDB, or in the build) leaves them due for the next one.
inline constexpr const char* StockSumsDueTable = "upgrade_cumul_a_faire";
void MarkStockSumsDue();
}  // namespace KorvaneData
