#pragma once
// What the delivery-note print dialog decides and writes, without its widgets:
// the runs one OK makes, the note's record, the order lines behind its labels.
#include "base/Services.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace KorvaneAppPrint {

// The dialog's five copy boxes.
struct CopiesBL {
    bool fabricant = false, negoce = false, client = false, clientProduit = false, fabricantBis = false;
};

// One call of IntImprimerBonLivraison.
struct RunBL {
    qint32 masque = 0;
    QString mode;
    QString docKey;
    bool operator==(const RunBL&) const = default;
};

// The runs of one OK: the duplicate on its own printer first (print mode
// only), then one "BonLivraison" job with the other ticked copies.
QList<RunBL> RunsBL(const CopiesBL& copies, const QString& mode);

// Writes the date-time and the two model names chosen into the note.
void EnregistrerBL(qint32 idbl, const QDateTime& dateheure, const QString& modele, const QString& modeleEti);

// The client's order lines on the trip that get a label: above 1 kg and made
// at the mill, in the server's order. Their identifiers are also the
// client-product copies.
QList<qint32> LignesEtiquettesBL(qint32 idplanning, qint32 idclient);

}  // namespace KorvaneAppPrint

namespace qv {

// The labels printed with a delivery note, from the feed labels.
class DeliveryNoteLabels {
public:
    virtual ~DeliveryNoteLabels() = default;
    // Prints, in one job, the labels of the note's order lines (their
    // identifiers, in list order) with the label model, in mode "A" or "P".
    virtual void ImprimerEtiquettesBL(qint32 idbl, const QString& mode, const QString& modeleEti,
                                      const QList<qint32>& lignes) = 0;
};

namespace services {
inline ServiceSlot<DeliveryNoteLabels> deliveryNoteLabels{"DeliveryNoteLabels"};
}  // namespace services

}  // namespace qv
