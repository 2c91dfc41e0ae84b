#include "stock/MPBilanDialog.h"

namespace {
MPBilanDialog::Factory& factory() {
    static MPBilanDialog::Factory f;
    return f;
}
}  // namespace

void MPBilanDialog::SetFactory(Factory f) {
    factory() = std::move(f);
}

std::unique_ptr<MPBilanDialog> MPBilanDialog::Create(QWidget* owner) {
    return factory() ? factory()(owner) : nullptr;
}
