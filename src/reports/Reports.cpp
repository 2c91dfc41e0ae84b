#include "reports/Reports.h"

#include "reports/OrderStats.h"
#include "reports/ReportLists.h"
#include "reports/StockSheets.h"

#include "shell/CommandRegistry.h"

namespace KorvaneAppPrint {

void InstallReports() {
    using qv::CommandRegistry;
    namespace t = qv::targets;
    CommandRegistry::add(t::ImprimerListeClients,
                         [](const QString& mode, const QString& representative) { ImprimerListeClients(mode, representative); });
    CommandRegistry::add(t::ImprimerListeContrats, [](const qv::ListPrintJob& list) { ImprimerListeContrats(list); });
    CommandRegistry::add(t::ImprimerListeFabrications, [](const qv::ListPrintJob& list) { ImprimerListeFabrications(list); });
    CommandRegistry::add(t::ImprimerListeProduits, [](const qv::ListPrintJob& list) { ImprimerListeProduits(list); });
    CommandRegistry::add(t::ImprimerListeFormules, [](const qv::ListPrintJob& list) { ImprimerListeFormules(list); });
    CommandRegistry::add(t::ImprimerStatsCommandes, [](const qv::OrderStatsJob& stats) { ImprimerStatsCommandes(stats); });
    CommandRegistry::add(t::ImprimerStocks, [](const QString& mode) { ImprimerStocks(mode); });
}

}  // namespace KorvaneAppPrint
