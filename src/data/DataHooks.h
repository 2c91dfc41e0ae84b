#pragma once
// What the data layer asks of the subsystems built on it, as services with
// one slot each (base/Services.h tells how they are declared, installed and
// checked). The shell's own services to the data layer (status bar, end of
// the program, connection windows) are in base/Services.h.
#include "base/Services.h"

#include <QString>

namespace KorvaneData {

// The stock subsystem's hand-over.
class StockServices {
public:
    virtual ~StockServices() = default;
    // The stock conversion (Stock::ConvertStocks), run by the upgrade
    // step that replaces the older stock tables.
    virtual void ConvertStocks() = 0;
    // The current stock series of a raw material (StocksSerieID).
    virtual qint32 StocksSerieID(qint32 idmp) = 0;
};

// The exchanges subsystem's hand-over.
class ExchangeServices {
public:
    virtual ~ExchangeServices() = default;
    // The SMS delivery follow-up (SuiviSMS), at every tick of the main window's timer.
    virtual void SuiviSMS() = 0;
};

namespace services {
inline KorvaneFunctions::ServiceSlot<StockServices> stock{"StockServices"};
inline KorvaneFunctions::ServiceSlot<ExchangeServices> exchanges{"ExchangeServices"};
}  // namespace services

// Ends the program through the shell's EndProgram, with the batch exit code.
void EndProgram();

}  // namespace KorvaneData
