#pragma once
// What the order window hands over to subsystems built after it, as service
// slots (base/Services.h tells how they are declared and installed). Until a
// subsystem installs its own, the wiring answers "not available".
#include "base/Services.h"

#include <QString>

namespace qv {

// The order form of one order line (the production documents).
class OrderFormPrinting {
public:
    virtual ~OrderFormPrinting() = default;
    // Mode "A" previews, "P" prints.
    virtual void ImprimerBonCommande(qint32 idproduit, const QString& mode) = 0;
};

namespace services {
inline ServiceSlot<OrderFormPrinting> orderForm{"OrderFormPrinting"};
}  // namespace services

}  // namespace qv
