#pragma once
// Two maintenance commands on the stock ledger as a whole: the stock of every
// shown raw material, cell by cell, written to Export/stocks.csv for a
// spreadsheet, and the clean-up of operations posted more than once.
#include <QString>

namespace Stock {

// Writes DataPath/Export/stocks.csv (Windows-1252, CR LF) and opens it; only
// a beep when no raw material is shown. Gives the file written, or an empty
// text.
QString StocksExcel();

// Deletes repeated stock operations: in each group of at least three
// operations of one series with the same receipt (or none), the operations
// that repeat the group's most frequent combination of quantity, date-time,
// cell and letter, all but one. An operation a batch or an order line still
// points at is never deleted. The cached totals of the raw materials touched
// are recomputed; everything in one transaction. Gives the number deleted.
int CleanStocks();

// Registers the commands "stocksexcel" and "cleanstocks".
void InstallStockMaintenanceCommands();

}  // namespace Stock
