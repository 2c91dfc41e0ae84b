#pragma once
// The stock subsystem's hand-overs as the program provides them: the stock
// conversion to the schema upgrade, the current series to the shared
// look-ups, the balance dialog to the raw-material window.
#include "data/DataHooks.h"
#include "stock/MPBilanDialog.h"

namespace KorvaneAppData {

class StockSubsystem final : public qv::StockServices, public qv::StockWindows {
public:
    void ConvertStocks() override;
    qint32 StocksSerieID(qint32 idmp) override;
    // The cell balance dialog (FrmMPBilan).
    std::unique_ptr<MPBilanDialog> CreateBilanDialog(QWidget* owner) override;
};

}  // namespace KorvaneAppData
