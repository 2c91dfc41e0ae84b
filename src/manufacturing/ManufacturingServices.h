#pragma once
// What manufacturing gives the client accounts: the quantities of an order line.
#include "clients/ClientServices.h"

namespace KorvaneAppData {

class OrderLineQuantitiesService final : public qv::OrderLineQuantities {
public:
    bool Available() const override { return true; }
    qint32 CalcMinerauxProduit(qint32 idproduit) override;
    QList<QPair<qint32, double>> GetQuantitesMPProduit(qint32 idproduit, const QList<qint32>& idmps) override;
};

}  // namespace KorvaneAppData
