#include "manufacturing/ManufacturingServices.h"

#include "manufacturing/OrderLineComposition.h"

namespace KorvaneAppData {

qint32 OrderLineQuantitiesService::CalcMinerauxProduit(qint32 idproduit) {
    return KorvaneAppData::CalcMinerauxProduit(idproduit);
}

QList<QPair<qint32, double>> OrderLineQuantitiesService::GetQuantitesMPProduit(qint32 idproduit, const QList<qint32>& idmps) {
    // The accounts always name their raw materials; none named matches none.
    if (idmps.isEmpty()) return {};
    return KorvaneAppData::GetQuantitesMPProduit(idproduit, idmps);
}

}  // namespace KorvaneAppData
