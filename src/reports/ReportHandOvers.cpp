/*
 * Forwards report requests that arrive through the print interfaces to the free function of the
 * same name in Reports, which does the layout and the printing. The calls carry the Reports::
 * prefix because the bare name would find the member function itself. Id lists that arrive as text
 * are parsed here, before the report runs. The bool methods return true once the call has come
 * back, whether or not anything was printed; an exception passes straight through to the caller.
 */
#include "reports/ReportHandOvers.h"

#include "reports/ClientSheet.h"
#include "reports/Consumption.h"
#include "reports/ContractStats.h"
#include "reports/ExchangeList.h"
#include "reports/Forecast.h"
#include "reports/OrderStats.h"
#include "reports/ReportLists.h"
#include "reports/StockSheets.h"
#include "shell/CommandRegistry.h"
#include "shell/ListPrintCommands.h"

namespace Reports {

bool ReportHandOvers::ImprimerListeMP(const QString& mode, const QString& title, const QList<qint32>& idproduits) {
    Reports::ImprimerListeMP(mode, title, idproduits);
    return true;
}

bool ReportHandOvers::ImprimerListeEchanges(const QString& mode, const QString& title, const QList<qint32>& idproduits,
                                            bool echanges, qint32 idechangemp) {
    // The product ids reach the report only through the query built from them here.
    Reports::ImprimerListeEchanges({mode, title, ExchangeLinesQuery(idproduits), {}, {}, false}, echanges, idechangemp);
    return true;
}

bool ReportHandOvers::ImprimerConsoMP(const QString& mode, qint32 iddepot, const QList<qint32>& idmps, const QDate& debut,
                                      const QDate& fin) {
    Reports::ImprimerConsoMP(mode, iddepot, idmps, debut, fin);
    return true;
}

bool ReportHandOvers::ImprimerPrevisionsMP(const QString& mode, qint32 iddepot, const QList<qint32>& idmps, const QDate& debut,
                                           const QDate& fin) {
    Reports::ImprimerPrevisionsMP(mode, iddepot, idmps, debut, fin);
    return true;
}

void ReportHandOvers::ImprimerCompoFormule(qint32 idformulecompo, const QString& mode) {
    Reports::ImprimerCompoFormule(idformulecompo, mode);
}

bool ReportHandOvers::ImprimerStatsCommandes(const QString& mode, const QString& debut, const QString& fin, bool tous,
                                             bool detail, const QString& commerciaux, const QString& fichier) {
    // The sixth value, the representative ids, starts empty and is filled below only when tous is
    // false, so commerciaux is ignored in a run over everyone.
    KorvaneMain::OrderStatsJob job{mode, debut, fin, tous, detail, {}, fichier};
    // Only whole numbers reach the query; anything else selects nobody.
    if (!tous) job.representativeIds = KorvaneMain::ParseIdList(commerciaux).value_or(QList<qint32>());
    Reports::ImprimerStatsCommandes(job);
    return true;
}

void ReportHandOvers::ImprimerFicheClient(qint32 idclient, const QString& mode, const QString& kind, qint32 account) {
    Reports::ImprimerFicheClient(idclient, mode, kind, account);
}

void ReportHandOvers::ImprimerStatsContrats(const QString& mode, const QString& firstMonth, const QString& lastMonth,
                                            bool allReps, int layout, bool groupByRep, const QString& repIds) {
    // repIds counts only when allReps is false; a text that does not parse leaves the ids empty
    // instead of stopping the run.
    StatsContratsJob job{mode, firstMonth, lastMonth, allReps, layout, groupByRep, {}};
    // Only whole numbers reach the query; anything else selects nobody.
    if (!allReps) job.representativeIds = KorvaneMain::ParseIdList(repIds).value_or(QList<qint32>());
    Reports::ImprimerStatsContrats(job);
}

}  // namespace Reports
