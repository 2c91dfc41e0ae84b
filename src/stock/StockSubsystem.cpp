#include "stock/StockSubsystem.h"

#include "stock/ConvertStocks.h"
#include "stock/StockLedger.h"

namespace KorvaneAppData {

void StockSubsystem::ConvertStocks() { KorvaneAppData::ConvertStocks(); }

qint32 StockSubsystem::StocksSerieID(qint32 idmp) { return KorvaneAppData::StocksSerieID(idmp); }

}  // namespace KorvaneAppData
