#pragma once
// What the trip editor changes: the header, the loads of its compartments,
// the delivery note of a client, and the closing of the trip.
#include <QDateTime>
#include <QList>
#include <QString>

#include "data/Precondition.h"

#include <optional>

namespace Manufacturing {
class DeliveryNoteExports;
}

namespace Planning {

// ---- Header ---------------------------------------------------------------------
struct HeaderValues {
    qint32 iddepot = 0;
    qint32 idcamion = 0;
    QString nomchauffeur;
    QDateTime dateheure;
    bool trace = false;
    bool fact = false;
    bool vidange = false;
};

// The truck's compartment count, 0 when it has none or does not exist.
qint32 NbCasesCamion(qint32 idcamion);
// Yes when the truck can be fully emptied.
bool CamionEquipe(qint32 idcamion);
// The first compartment in use on the trip beyond nbcases, if any.
std::optional<qint32> CaseAuDela(qint32 idplanning, qint32 nbcases);
// What the header the editor shows was read from: the trip's header columns
// as they were when the window was filled.
KorvaneData::Precondition DecisionEntete(qint32 idplanning);
QString MessageEnteteChangee();
// The header written, the trip locked first. Gives "" when saved, else why
// not: the trip deleted or archived, its header changed by another
// workstation since `decided` was read (MessageEnteteChangee), or a load put
// meanwhile beyond the truck's compartments (MessageChangementCamion);
// nothing is written then.
QString EnregistrerEntete(qint32 idplanning, const HeaderValues& h, const KorvaneData::Precondition& decided);
QString MessageChangementCamion();

// ---- Loads ----------------------------------------------------------------------
// Yes when a cahier des charges of the line's client requires a fully emptied truck.
bool VidangeRequise(qint32 idproduit);
// What the trip editor's "Ajouter" decided from: whether the line's client
// requires full emptying, and whether the trip's truck is equipped for it.
KorvaneData::Precondition DecisionCharge(qint32 idplanning, qint32 idproduit);
QString MessageVidangeRequise();
// The load, then the line's and its order's statuses, in one transaction;
// the line's client held, then the trip, then the line, locked first. Gives
// "" when loaded, else what another workstation did meanwhile (the trip or
// the line deleted, what the window decided from changed, a requirement of
// full emptying the trip's truck does not meet): nothing is written then.
QString AjouterCharge(qint32 idplanning, qint32 idproduit, qint32 nocase, const KorvaneData::Precondition& decided);
// The load's part of AjouterCharge, inside a transaction that already holds
// the trip's lock: the line locked, loaded, its statuses recomputed; "" or
// why not (the line deleted, or loaded on a trip, meanwhile: nothing written).
QString ChargerLigne(qint32 idplanning, qint32 idproduit, qint32 nocase);
// The load taken off its trip, the statuses recomputed. Gives "" when it was
// taken off, else why nothing was: another workstation took it off, deleted
// or archived its trip, or made the note it is on (unless noteAcceptee: the
// user saw that note and chose to go on), meanwhile.
QString SupprimerCharge(qint32 idcommandeplanning, qint32 idproduit, bool noteAcceptee = false);
// The load moved onto trip `vers`, compartment nocase, in one transaction,
// both trips locked: "" or why nothing was written, as SupprimerCharge and
// AjouterCharge say it (a trip archived meanwhile gains or loses no load).
QString DeplacerCharge(qint32 idcommandeplanning, qint32 idproduit, qint32 vers, qint32 nocase);
// Yes when trip idplanning is there (the number the user typed to move a load to).
bool PlanningExiste(qint32 idplanning);
QString MessagePlanningSupprime();
// The trip was finalised (archived): its loads stay as they are. Read under its lock.
bool EstArchive(qint32 idplanning);
QString MessagePlanningArchive();
QString MessageChargeSurBL();
// A line offered as on no trip, loaded meanwhile by another workstation.
QString MessageLigneDejaChargee();

// The client's order lines on the trip, for the buttons of a selected load.
struct LignesClient {
    bool any = false;
    QString commentaire;      // the first line's order comment
    bool toutesPesees = true; // every line has a weighed quantity other than 0
    qint32 idbl = 0;          // the client's note on the trip, 0 when none
    // What "Créer BL" was enabled from: the client's loads on the trip, their
    // lines weighed or not, and no note; CreerBL reads them again.
    KorvaneData::Precondition decided;
};
LignesClient LireLignesClient(qint32 idclient, qint32 idplanning);
QString MessageChargesChangees();
QString MessagePeseeChangee();

// ---- Delivery notes -------------------------------------------------------------
struct BLCree {
    enum class Outcome { Created, NoRepresentative, AlreadyThere, TripGone };
    Outcome outcome = Outcome::NoRepresentative;
    qint32 idbl = 0;
};
// The client's note on the trip with its representative's models and the
// trip's date, then every line of the trip recomputed, in one transaction.
// A note already there (made meanwhile elsewhere) is never made twice; a
// trip deleted meanwhile gets none (TripGone, MessagePlanningSupprime).
// Under the trip's lock and its lines', what the window decided from
// (LignesClient::decided) is read again, and the client must still have
// loads on the trip, every line weighed: else a refusal
// (KorvaneFunctions::Refusal) saying what changed, and nothing is written.
BLCree CreerBL(qint32 idclient, qint32 idplanning, const QDateTime& dateheure, const KorvaneData::Precondition& decided);

// What the status bar says after a note's invoicing export: the export's own
// answer checked against the note's state, so that a note the export left
// without a file is never reported as sent.
struct StatutFacturation {
    QString texte;
    bool erreur = false;
};
StatutFacturation StatutCeres(qint32 idbl, bool ok);
StatutFacturation StatutProjection(qint32 idbl, const QString& message);
// The accounting programs a note is sent to.
enum class Comptabilite { Ceres, Projection };
// Those whose site option (CeresActive, ProjectionActive) is "1", `premier`
// first: the trip editor sends Ceres first, the board Projection.
QList<Comptabilite> ComptabilitesActives(Comptabilite premier);
// The note sent to each program in turn by the exchanges' exports, and what
// the status bar says after each; inside FacturerBL, so that all of them or
// none mark the note.
QList<StatutFacturation> ExporterBL(Manufacturing::DeliveryNoteExports& exports, qint32 idbl,
                                    const QList<Comptabilite>& programmes);

// ---- Finalising -----------------------------------------------------------------
// Traceability and invoicing confirmed, under the trip's lock (a trip
// deleted or archived meanwhile is refused).
void ConfirmerTraceFact(qint32 idplanning);
// Yes when a client with loads on the trip has no note on it; loads whose
// line or order is gone need none.
bool BLManquants(qint32 idplanning);
// The trip finalised: traceability and invoicing confirmed, the trip
// archived, its lines at '3' and every order recomputed, in one transaction
// under the trip's lock; a ticked full-emptying box is stored as done. A trip
// deleted or archived meanwhile by another workstation is refused.
// `decided`: the trip's loads and notes, as the editor read them
// (DecisionFinalisation), read again under the trip's
// lock; changed meanwhile, the trip is not finalised (a refusal saying so).
void Archiver(qint32 idplanning, bool vidangeFaite, const KorvaneData::Precondition& decided);
KorvaneData::Precondition DecisionFinalisation(qint32 idplanning);

}  // namespace Planning
