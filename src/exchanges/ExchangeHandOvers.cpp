/*
 * Passes each request of the lower layers on to the free function of the same name in Exchanges
 * and hands its result back unchanged.
 */
#include "exchanges/ExchangeHandOvers.h"

#include "exchanges/ExchangeImports.h"
#include "exchanges/FrmSmsCompose.h"
#include "exchanges/InvoicingExports.h"
#include "exchanges/SmsSending.h"

namespace Exchanges {

// The Exchanges:: prefix is needed here and in the methods below: inside the class the bare name
// finds the member itself, which would then call itself without end.
void ExchangeHandOvers::SuiviSMS() { Exchanges::SuiviSMS(); }

void ExchangeHandOvers::EnvoyerSMSFormule(const QString& message) { Exchanges::EnvoyerSMSFormule(message); }

void ExchangeHandOvers::EnvoyerSMSClient(qint32 idclient) { Exchanges::EnvoyerSMSClient(idclient); }

void ExchangeHandOvers::EnvoyerSMSPlanning(qint32 idclient, qint32 idplanning, const QDateTime& prevue,
                                           const std::function<void()>& rechargerPlanning) {
    Exchanges::EnvoyerSMSPlanning(idclient, idplanning, prevue, rechargerPlanning);
}

QString ExchangeHandOvers::ProjectionExportBL(qint32 idbl, bool reversal) {
    return Exchanges::ProjectionExportBL(idbl, reversal);
}

bool ExchangeHandOvers::CeresExportBL(qint32 idbl, bool reversal) { return Exchanges::CeresExportBL(idbl, reversal); }

qint32 ExchangeHandOvers::CeresImportClient(const QString& noclient) { return Exchanges::CeresImportClient(noclient); }

}  // namespace Exchanges
