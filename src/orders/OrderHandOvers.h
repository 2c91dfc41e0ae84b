#pragma once
// What the orders hand over to subsystems built after them, as service
// slots (base/Services.h tells how they are declared and installed). Until a
// subsystem installs its own, the wiring answers "not available".
#include "base/Services.h"

#include <QString>

namespace Orders {

// The order statistics, from the reports.
class OrderStatsPrinting {
public:
    virtual ~OrderStatsPrinting() = default;
    // Lays out the statistics of the months debut to fin ("yyyymm") for every
    // representative (tous) or those whose keys are listed ("1,4,7"), with the
    // detail when asked; mode "P" prints, "A" previews; fichier may be empty
    // (ImprimerStatsCommandes). No while the program has no such print.
    virtual bool ImprimerStatsCommandes(const QString& mode, const QString& debut, const QString& fin, bool tous,
                                        bool detail, const QString& commerciaux, const QString& fichier) = 0;
};

namespace services {
inline KorvaneFunctions::ServiceSlot<OrderStatsPrinting> orderStatsPrint{"OrderStatsPrinting"};
}  // namespace services

}  // namespace Orders
