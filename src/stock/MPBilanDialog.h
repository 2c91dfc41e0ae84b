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
// The dialog itself registers its factory with SetFactory; until it does,
// Create gives nullptr.
#include <QDateTime>
#include <functional>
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

    using Factory = std::function<std::unique_ptr<MPBilanDialog>(QWidget* owner)>;
    static void SetFactory(Factory factory);
    // A new dialog, or nullptr while no dialog is registered.
    static std::unique_ptr<MPBilanDialog> Create(QWidget* owner);
};
