#pragma once
// The exchanges as the layers below them ask for them: the SMS windows (a
// formula's message, a client, the clients of a trip) and the delivery
// follow-up, a delivery note's invoicing exports, and the creation of a
// client from the accounting program's file. Installed in their slots by
// app/Wiring.cpp.
#include "clients/ClientServices.h"
#include "data/DataHooks.h"
#include "formulas/FormulaHandOvers.h"
#include "manufacturing/BatchHandOvers.h"
#include "planning/TripHandOvers.h"

namespace Exchanges {

class ExchangeHandOvers final : public KorvaneData::ExchangeServices,
                                public Formulas::FormulaSmsServices,
                                public Clients::ClientSms,
                                public Planning::PlanningSms,
                                public Manufacturing::DeliveryNoteExports,
                                public Clients::AccountingClientImport {
public:
    void SuiviSMS() override;
    void EnvoyerSMSFormule(const QString& message) override;
    void EnvoyerSMSClient(qint32 idclient) override;
    void EnvoyerSMSPlanning(qint32 idclient, qint32 idplanning, const QDateTime& prevue,
                            const std::function<void()>& rechargerPlanning) override;
    bool Available() const override { return true; }
    QString ProjectionExportBL(qint32 idbl, bool reversal) override;
    bool CeresExportBL(qint32 idbl, bool reversal) override;
    qint32 CeresImportClient(const QString& noclient) override;
};

}  // namespace Exchanges
