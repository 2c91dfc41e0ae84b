#pragma once
// What manufacturing asks of subsystems built after it, as service slots
// (base/Services.h): each answers "not available" until its subsystem
// installs its own.
#include "base/Services.h"

#include <QString>

namespace Manufacturing {

// The invoicing exports of a delivery note to the accounting programs, from
// the exchanges with them: the trip editor sends a new note, the deletion
// window reverses one already sent.
class DeliveryNoteExports {
public:
    virtual ~DeliveryNoteExports() = default;
    // No while the program has no accounting exports: the callers then say
    // the function is not available and send nothing.
    virtual bool Available() const = 0;
    // Writes the note for Projection (negative quantities when reversal is
    // yes); the empty text when it went through, else why not.
    virtual QString ProjectionExportBL(qint32 idbl, bool reversal) = 0;
    // The same for Ceres; yes when the note's lines were written.
    virtual bool CeresExportBL(qint32 idbl, bool reversal) = 0;
};

// The order form of one order line, from the documents: mode "P" prints,
// "A" previews.
class OrderFormPrint {
public:
    virtual ~OrderFormPrint() = default;
    virtual void ImprimerBonCommande(qint32 idproduit, const QString& mode) = 0;
};

namespace services {
inline KorvaneFunctions::ServiceSlot<DeliveryNoteExports> deliveryNoteExports{"DeliveryNoteExports"};
inline KorvaneFunctions::ServiceSlot<OrderFormPrint> orderFormPrint{"OrderFormPrint"};
}  // namespace services

}  // namespace Manufacturing
