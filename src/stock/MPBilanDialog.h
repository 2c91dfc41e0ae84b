#pragma once
// The cell balance dialog of a stock series (FrmMPBilan), as its callers drive
// it: create, SetStock, ShowModal when ok, GetNewSerieID, destroy.
//
//   std::unique_ptr<MPBilanDialog> bilan = MPBilanDialog::Create(owner);
//   if (!bilan) { ...the balance is not available... }
//   bool ok = false;
//   bilan->SetStock(idstockserie, idmp, KorvaneAppData::NoStockDate(), ok);
//   if (ok) bilan->ShowModal();
//   if (ok && bilan->GetNewSerieID() != 0) { ...balance made... }
//
// Create asks the stock subsystem's StockWindows service, which gives nullptr
// while the dialog is not built.
#include "base/Services.h"

#include <QDateTime>
#include <memory>

class QWidget;

class MPBilanDialog {
public:
    virtual ~MPBilanDialog() = default;

    // Prepares the dialog for the series and the raw material on the date
    // (01/01/2000 00:00: now). ok is no when the dialog cannot be used (it has
    // then shown its own message).
    virtual void SetStock(qint32 idstockserie, qint32 idmp, const QDateTime& date, bool& ok) = 0;
    // Shows the dialog modally (through the UI services); returns once it has hidden itself.
    virtual void ShowModal() = 0;
    // After ShowModal: 0 cancelled, the given series when no balance was made,
    // the new series after a saved balance.
    virtual qint32 GetNewSerieID() const = 0;

    // A new dialog, or nullptr while the program has none.
    static std::unique_ptr<MPBilanDialog> Create(QWidget* owner);
};

namespace qv {

// The stock subsystem's windows, as the other subsystems open them.
class StockWindows {
public:
    virtual ~StockWindows() = default;
    // A new balance dialog owned by the caller, or nullptr while the program has none.
    virtual std::unique_ptr<MPBilanDialog> CreateBilanDialog(QWidget* owner) = 0;
};

namespace services {
inline ServiceSlot<StockWindows> stockWindows{"StockWindows"};
}  // namespace services

}  // namespace qv
