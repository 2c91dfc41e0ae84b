#pragma once
// The truck round sheet of one trip ("PlanningLivraison", template
// "Printer\planning.dat"): the trip's head and the driver's next trip, then
// one row per compartment of the truck, empty ones included.
#include <QString>

class ClsKorvanePrint;

namespace Documents {

// Lays the sheet out on a new job (started and filled, not ended); false when
// there is no such trip (nothing is started).
bool LayOutPlanningLivraison(ClsKorvanePrint& job, qint32 idplanning, const QString& mode);
// Mode "A" previews, "P" prints. No such trip: one beep, nothing else. A
// failure drops the job unprinted and is passed up.
void ImprimerPlanningLivraison(qint32 idplanning, const QString& mode);

// Registers the sheet as the command target "ImprimerPlanningLivraison".
void InstallRoundSheet();

}  // namespace Documents
