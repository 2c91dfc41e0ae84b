#pragma once
// Deleting a batch, a delivery note or an empty trip by its number (the
// deletion window FrmSuppr). Plain rows only: statuses, stock operations and
// account operations stay as they are.
#include "data/Precondition.h"

#include <QString>
#include <functional>
#include <optional>

namespace Manufacturing {

// The typed number: digits only (blanks around allowed), within 32 bits;
// none for anything else ("12,5", "1E3", "-4", "").
std::optional<qint32> NumeroSaisi(const QString& texte);

struct FabTrouvee {
    qint32 idfab = 0;
    QString nomfab;
    // The batch as the window found it, and whether any line was weighed or
    // taken out of stock: what the user confirmed the deletion of.
    KorvaneData::Precondition decided;
};
std::optional<FabTrouvee> LireFabSuppr(qint32 idfab);
// Its destinations, formulas, lines and row, in one transaction, under the
// batch's lock. Refused, nothing deleted, when another workstation deleted
// the batch meanwhile or changed what `decided` read (weighed it, took it
// out of stock): its stock operations would be left without their lines.
void SupprimerFab(qint32 idfab, const KorvaneData::Precondition& decided = {});

struct BLTrouve {
    qint32 idbl = 0;
    qint32 idclient = 0;
    QString dateHeure;  // "dd/mm/yyyy hh:nn", empty when the text is no date
    // The note as the window found it (client, trip, date, invoicing state):
    // what the user confirmed the deletion of.
    KorvaneData::Precondition decided;
};
std::optional<BLTrouve> LireBL(qint32 idbl);
// The note's row, under its lock; the lines' statuses stay as they were.
// Refused, nothing deleted, when another workstation deleted the note
// meanwhile or changed what `decided` read (invoiced it, sent it back).
void SupprimerBL(qint32 idbl, const KorvaneData::Precondition& decided = {});
// The note's reversal (`envoi`, the exports) sent under the note's lock, in
// one snapshot taken once it is held, the note still as `decided` read it;
// refused, nothing sent, when another workstation deleted, invoiced or
// reversed it meanwhile: two reversals at once would deduct it twice.
void DeduireBL(qint32 idbl, const KorvaneData::Precondition& decided, const std::function<void()>& envoi);
// What the user is told of a note another workstation deleted meanwhile.
QString MessageBLSupprime(const QString& suite);

// Why a trip cannot go: a delivery note, or an order line loaded on it; or it
// is gone already.
enum class RefusPlanning { Aucun, BL, NonVide, Disparu };
RefusPlanning RefusSuppressionPlanning(qint32 idplanning);
struct PlanningTrouve {
    qint32 idplanning = 0;
    QString chauffeur;
    QString dateHeure;
};
std::optional<PlanningTrouve> LirePlanning(qint32 idplanning);
// Deletes the trip while it has no note and no load, checked again with its
// row locked (the deletion window and the planning board checked before the
// user confirmed); else nothing is deleted and the refusal says why.
RefusPlanning SupprimerPlanning(qint32 idplanning);
// What the user is told of a trip that was not deleted after all: another
// workstation made a note on it, loaded it, or deleted it meanwhile.
QString MessageRefusSuppressionPlanning(RefusPlanning refus);

}  // namespace Manufacturing
