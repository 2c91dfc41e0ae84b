#pragma once
// What the delivery-note print dialog decides and writes, without its widgets:
// the runs one OK makes, the note's record, the order lines behind its labels.
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include "data/Precondition.h"

namespace Documents {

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

// What the dialog shows of a note when it loads it: its row (client, trip,
// date, models, invoicing state) and the client's lines on the trip with
// their weights, which its copies and labels print.
KorvaneData::Precondition DecisionBL(qint32 idbl);
// Writes the date-time and the two model names chosen into the note, under
// its lock, once what the dialog showed (DecisionBL) is read again: a note
// another workstation deleted, invoiced or changed meanwhile is refused
// (KorvaneData::RefusAutrePoste) and nothing is written. Gives the note as
// it now stands, what the dialog shown again (after a preview) decides from.
KorvaneData::Precondition EnregistrerBL(qint32 idbl, const QDateTime& dateheure, const QString& modele, const QString& modeleEti,
                   const KorvaneData::Precondition& decided);

// One entry of the dialog's product list: the label of one order line.
struct LigneEtiquette {
    qint32 type = 0;             // 3: an order line
    qint32 conditionnement = 0;  // 0 bulk, 1 big bag
    qint32 idproduit = 0;
    qint32 reference = 0;        // the order line again, for the client-product copies
    QString nolot;               // the label's lot text: the line's batches
    QString nom;
    qint32 idfabricant = 0;
    qint32 idcomplement = 0;
    qint32 idmodeemploi = 0;
    QDate dateperemption;
    qint32 quantite = 0;         // kg delivered, as the note states it; the ordered kg until weighed
    bool operator==(const LigneEtiquette&) const = default;
};

// The client's order lines on the trip that get a label: above 1 kg and made
// at the mill, in the server's order, with what their labels say by default.
QList<LigneEtiquette> ChargerLignesEtiquettes(qint32 idplanning, qint32 idclient);

// The labels of the chosen lines, in list order, as one document: one print
// job shared by the series, pages 1 to the number chosen.
void ImprimerEtiquettesBL(const QList<LigneEtiquette>& lignes, const QList<bool>& choisies, const QString& mode,
                          const QString& modeleEti);

}  // namespace Documents
