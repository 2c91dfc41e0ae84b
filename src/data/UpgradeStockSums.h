#pragma once
// The stock running sums (stock_cumul, stock_cumul_cellule) of a database the
// upgrade chain brought up, built from the whole ledger in a few set-based
// statements, so that the first stock operation after the upgrade costs what
// any other does.

namespace KorvaneData {
// Fills the running-sum tables afresh for the current series of every raw
// material, as the stock would compute them now, at the end of an upgrade
// that ran steps (the ledger then has its final shape). MariaDB/MySQL only
// (the upgrade's engine). The series rows are written last, in one statement: until
// they are there, the stock rebuilds a series from its ledger on first use, so
// a build cut short leaves nothing wrong behind.
void BuildStockSums();
}  // namespace KorvaneData
