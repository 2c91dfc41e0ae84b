/*
 * Passes Create on to the registered StockWindows service, or gives nullptr without one.
 */
#include "stock/MPBilanDialog.h"

std::unique_ptr<MPBilanDialog> MPBilanDialog::Create(QWidget* owner) {
    qv::StockWindows* windows = qv::services::stockWindows.get();
    return windows ? windows->CreateBilanDialog(owner) : nullptr;
}
