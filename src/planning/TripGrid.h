#pragma once
// One trip as the trip editor shows it: the header, and the compartment grid
// with one row per load and one per empty compartment, in compartment order.
// Read only, except the repair of a load left beyond the truck's compartments.
#include "planning/GridCell.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace Planning {

struct TripHeader {
    qint32 idplanning = 0;
    QDateTime dateheure;
    QString nomchauffeur;
    qint32 idcamion = 0;
    std::optional<qint32> iddepot;
    // The depot's palette colour as a long colour value, when it has one.
    std::optional<qint32> couleurDepot;
    bool trace = false;
    bool fact = false;
    bool vidange = false;
    qint32 nbcases = 0;
};

// What the grid draws besides the rows.
struct TripOptions {
    QString smsExpediteur;  // empty: SMS are not used
    bool avecPyxolde = false;
};

struct TripView {
    enum class Outcome {
        Shown,
        NotFound,       // no such trip, or its truck has no compartment
        NeedsRepair,    // a load lies beyond the truck: repair, then reload
    };
    Outcome outcome = Outcome::NotFound;
    TripHeader header;
    QList<GridRow> rows;
    // The status-bar warning of over-full compartments; empty when none.
    QString surcharge;
    // The truck's capacities to mend (MessageCapacitesIllisibles); empty when all were read.
    QString capacitesIllisibles;
    // A load whose client and product carry "STNO": full emptying is mandatory.
    bool vidangeObligatoire = false;
    // The load to repair (NeedsRepair).
    qint32 reparerCharge = 0;
    qint32 reparerProduit = 0;
};

// Reads the trip and builds its grid.
TripView LireTrip(qint32 idplanning, const TripOptions& options);

// The repair box's text and the repair itself: the load goes to the truck's
// last compartment, under the trip's lock, while it is still beyond (a load
// moved or taken off meanwhile stays as the other workstation left it).
QString MessageReparation(qint32 idproduit);
void ReparerCase(qint32 idcommandeplanning, qint32 nbcases);

// The capacity of each compartment 1..nbcases in kg from camion.capacites
// ("12000,8000"); missing or empty entries are 0, and so is an entry that is
// no whole number of kg (a list typed before the truck window checked it),
// which sets `illisible`.
QList<qint32> Capacites(const QString& capacites, qint32 nbcases, bool* illisible = nullptr);
// The status-bar text for a truck whose capacities could not all be read.
QString MessageCapacitesIllisibles(const QString& nomcamion, const QString& capacites, qint32 nbcases);
// kg as tonnes, with the workstation's decimal separator and no trailing zeros.
QString Tonnes(qint32 kg);
// The status-bar text for the over-full compartments ("2" or "2, 5").
QString MessageSurcharge(const QStringList& cases);
// The batch icon of a line: 1 when the allocation matches the order (within
// 3 kg above 500 kg), else 2.
int IconeAllocation(qint32 alloue, qint32 commande);

// Swaps every load of compartment caseA with every load of caseB in one
// statement, the trip locked first; nothing when they are equal or either is
// not a compartment. Gives "" then, or when swapped; else why not (the trip
// deleted by another workstation).
QString InverseCase(qint32 idplanning, qint32 caseA, qint32 caseB);

}  // namespace Planning
