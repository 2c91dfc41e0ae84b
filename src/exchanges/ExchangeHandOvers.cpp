#include "exchanges/ExchangeHandOvers.h"

#include "exchanges/ExchangeImports.h"
#include "exchanges/FrmSmsCompose.h"
#include "exchanges/InvoicingExports.h"
#include "exchanges/SmsSending.h"

namespace KorvaneAppData {

void ExchangeHandOvers::SuiviSMS() { KorvaneAppData::SuiviSMS(); }

void ExchangeHandOvers::EnvoyerSMSFormule(const QString& message) { KorvaneAppFunctions::EnvoyerSMSFormule(message); }

void ExchangeHandOvers::EnvoyerSMSClient(qint32 idclient) { KorvaneAppFunctions::EnvoyerSMSClient(idclient); }

void ExchangeHandOvers::EnvoyerSMSPlanning(qint32 idclient, qint32 idplanning, const QDateTime& prevue,
                                           const std::function<void()>& rechargerPlanning) {
    KorvaneAppFunctions::EnvoyerSMSPlanning(idclient, idplanning, prevue, rechargerPlanning);
}

QString ExchangeHandOvers::ProjectionExportBL(qint32 idbl, bool reversal) {
    return KorvaneAppData::ProjectionExportBL(idbl, reversal);
}

bool ExchangeHandOvers::CeresExportBL(qint32 idbl, bool reversal) { return KorvaneAppData::CeresExportBL(idbl, reversal); }

qint32 ExchangeHandOvers::CeresImportClient(const QString& noclient) { return KorvaneAppData::CeresImportClient(noclient); }

}  // namespace KorvaneAppData
