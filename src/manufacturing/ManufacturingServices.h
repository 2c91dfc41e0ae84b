#pragma once
// What manufacturing gives the client accounts: the quantities of an order line.
#include "clients/ClientServices.h"

namespace Manufacturing {

class OrderLineQuantitiesService final : public Clients::OrderLineQuantities {
public:
    bool Available() const override { return true; }
    qint32 CalcMinerauxProduit(qint32 idproduit) override;
    QList<QPair<qint32, double>> GetQuantitesMPProduit(qint32 idproduit, const QList<qint32>& idmps) override;
};

}  // namespace Manufacturing
