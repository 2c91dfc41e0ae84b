/*
 * Answers the planning's two services, batch creation and delivery-note printing, by passing each
 * call unchanged to the KorvaneAppFunctions function of the same name.
 */
#include "planning/PlanningHandOvers.h"

#include "manufacturing/FrmFabricationCreer.h"
#include "shell/PromptedCommands.h"

namespace Planning {

bool PlanningHandOvers::Fabriquer(const QList<qint32>& idproduits) { return KorvaneAppFunctions::Fabriquer(idproduits); }

void PlanningHandOvers::ImprimerBonLivraison(qint32 idbl, const QString& mode) {
    KorvaneAppFunctions::ImprimerBonLivraison(idbl, mode);
}

}  // namespace Planning
