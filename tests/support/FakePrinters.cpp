#include "FakePrinters.h"

namespace qvtest {

ScopedFakePrinters::ScopedFakePrinters() {
    auto fake = std::make_unique<FakePrinters>();
    fake->names = {QStringLiteral("Laser bureau"), QStringLiteral("Atelier")};
    fake->currentName = QStringLiteral("Laser bureau");
    m_printers = fake.get();
    m_previous = Print::SetPrinters(std::move(fake));
}

ScopedFakePrinters::~ScopedFakePrinters() { Print::SetPrinters(std::move(m_previous)); }

}  // namespace qvtest
