/*
 * Forwards both calls to same-named free functions; the Stock:: prefix prevents self-recursion.
 */
#include "stock/StockSubsystem.h"

#include "stock/ConvertStocks.h"
#include "stock/StockLedger.h"

namespace Stock {

void StockSubsystem::ConvertStocks() { Stock::ConvertStocks(); }

qint32 StockSubsystem::StocksSerieID(qint32 idmp) { return Stock::StocksSerieID(idmp); }

}  // namespace Stock
