#pragma once
// The stock subsystem's hand-overs as the program provides them: the stock
// conversion to the schema upgrade, the current series to the shared
// look-ups.
#include "data/DataHooks.h"

namespace Stock {

class StockSubsystem final : public KorvaneData::StockServices {
public:
    void ConvertStocks() override;
    qint32 StocksSerieID(qint32 idmp) override;
};

}  // namespace Stock
