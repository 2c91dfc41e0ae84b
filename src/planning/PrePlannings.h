#pragma once
// Pre-plannings: named, dated groups of order lines of one depot, filled on
// the planning board and loaded into a trip in one step.
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace Planning {

// A new empty pre-planning of the depot, dated today at 00:00; its number.
qint32 CreerPrePlanning(qint32 iddepot);
// The name as typed (bound, so quotes and backslashes stay as they are).
void RenommerPrePlanning(qint32 idpreplanning, const QString& nom);
// Stored as "yyyymmddHh": the board's picker has no minutes.
void DaterPrePlanning(qint32 idpreplanning, const QDateTime& date);
// The pre-planning's row is locked by each change below (after the trip's,
// before the lines', see data/Transaction.h); each gives "" when done, else
// what another workstation did meanwhile (nothing written then).
QString MessagePrePlanningParti();
// Its lines go back to the orders to plan.
QString SupprimerPrePlanning(qint32 idpreplanning);

// An order line dropped on a panel; "" or why nothing was written (the
// pre-planning or the line deleted, or the line put on a pre-planning or a
// trip by another workstation since the board listed it).
QString AjouterAuPrePlanning(qint32 idpreplanning, qint32 idproduit);
QString MessageLigneDejaPlanifiee();
// A line dragged from one panel to another (both locked, in key order).
QString DeplacerVersPrePlanning(qint32 idpreplanning, qint32 idproduit);
// A line dropped back on the orders to plan.
void RetirerDuPrePlanning(qint32 idproduit);

// The compartments that `lignes` lines take on a truck of `nbcases` whose
// compartments `occupees` are taken: the free ones in increasing order;
// nullopt when there are not enough.
std::optional<QList<qint32>> AssignerCases(const QList<qint32>& occupees, qint32 lignes, qint32 nbcases);

struct ChargementPrePlanning {
    // PlanningSupprime: the trip deleted meanwhile (MessagePlanningSupprime);
    // PlanningArchive: the trip archived meanwhile (MessagePlanningArchive);
    // PrePlanningParti: the pre-planning loaded or deleted meanwhile.
    enum class Outcome { Charge, VidangeRefusee, PasAssezDeCases, PlanningSupprime, PlanningArchive, PrePlanningParti };
    Outcome outcome = Outcome::Charge;
    // Lines already on a trip (loaded meanwhile from another workstation):
    // left out of the load.
    QList<qint32> dejaCharges;
    // Lines deleted from their order meanwhile: left out too.
    QList<qint32> supprimes;
};
// Loads the pre-planning's lines into the free compartments of the trip and
// deletes the pre-planning, in one transaction, each line as AjouterCharge
// loads it; a refusal writes nothing.
ChargementPrePlanning ChargerPrePlanning(qint32 idpreplanning, qint32 idplanning);
QString MessageVidangePrePlanning();
QString MessagePasAssezDeCases();
QString MessageDejaCharges(const QList<qint32>& idproduits);
QString MessageLignesSupprimees(const QList<qint32>& idproduits);

}  // namespace Planning
