#pragma once
// What the delivery planning hands over to subsystems built beside it, as
// service slots (base/Services.h tells how they are declared and installed).
// Until a subsystem installs its own, the wiring answers "not available".
// The invoicing exports of a delivery note are shared with the deletion
// window: manufacturing/BatchHandOvers.h.
#include "base/Services.h"
#include "manufacturing/BatchHandOvers.h"

#include <QList>
#include <QString>

namespace qv {

// Batch creation, from manufacturing.
class BatchCreation {
public:
    virtual ~BatchCreation() = default;
    // One batch for the order lines (the first leading) when they share one
    // raw-material composition; no, creating nothing, otherwise.
    virtual bool Fabriquer(const QList<qint32>& idproduits) = 0;
};

// The delivery note's print dialog, from the documents.
class DeliveryNotePrinting {
public:
    virtual ~DeliveryNotePrinting() = default;
    // Loads the print dialog on the note; mode "P" prints, "A" previews.
    virtual void ImprimerBonLivraison(qint32 idbl, const QString& mode) = 0;
};

namespace services {
inline ServiceSlot<BatchCreation> batchCreation{"BatchCreation"};
inline ServiceSlot<DeliveryNotePrinting> deliveryNotePrinting{"DeliveryNotePrinting"};
}  // namespace services

}  // namespace qv

namespace Planning {

// The two above as the program answers them: manufacturing's batch creation
// and the shell's delivery-note print dialog (installed by app/Wiring.cpp).
class PlanningHandOvers final : public qv::BatchCreation, public qv::DeliveryNotePrinting {
public:
    bool Fabriquer(const QList<qint32>& idproduits) override;
    void ImprimerBonLivraison(qint32 idbl, const QString& mode) override;
};

}  // namespace Planning
