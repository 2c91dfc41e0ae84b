#pragma once
// What the delivery planning hands over to subsystems built beside it, as
// service slots (base/Services.h tells how they are declared and installed).
// Until a subsystem installs its own, the wiring answers "not available".
#include "base/Services.h"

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

// The invoicing exports of a delivery note, from the exchanges.
class DeliveryNoteExports {
public:
    virtual ~DeliveryNoteExports() = default;
    // No while the program has no exports: the trip editor then says the
    // function is not available and exports nothing.
    virtual bool Available() const = 0;
    // Yes when the transfer was made, no when it met errors.
    virtual bool CeresExportBL(qint32 idbl, bool reversal) = 0;
    // The empty text when the transfer was made, else the message to show.
    virtual QString ProjectionExportBL(qint32 idbl, bool reversal) = 0;
};

namespace services {
inline ServiceSlot<BatchCreation> batchCreation{"BatchCreation"};
inline ServiceSlot<DeliveryNotePrinting> deliveryNotePrinting{"DeliveryNotePrinting"};
inline ServiceSlot<DeliveryNoteExports> deliveryNoteExports{"DeliveryNoteExports"};
}  // namespace services

}  // namespace qv
