#include "manufacturing/ManufacturingServices.h"

#include "manufacturing/OrderLineComposition.h"

namespace Manufacturing {

qint32 OrderLineQuantitiesService::CalcMinerauxProduit(qint32 idproduit) {
    return Manufacturing::CalcMinerauxProduit(idproduit);
}

QList<QPair<qint32, double>> OrderLineQuantitiesService::GetQuantitesMPProduit(qint32 idproduit, const QList<qint32>& idmps) {
    // The accounts always name their raw materials; none named matches none.
    if (idmps.isEmpty()) return {};
    return Manufacturing::GetQuantitesMPProduit(idproduit, idmps);
}

}  // namespace Manufacturing
