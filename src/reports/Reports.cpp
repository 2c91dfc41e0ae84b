/*
 * Ties the report targets to the Imprimer… procedures, so that a command word reaches its report
 * through the registry by name alone. The registry keeps each lambda as a std::function of exactly
 * its target's argument types; registering a target again replaces the procedure it had.
 */
#include "reports/Reports.h"

#include "reports/OrderStats.h"
#include "reports/ReportLists.h"
#include "reports/StockSheets.h"

#include "shell/CommandRegistry.h"

namespace Reports {

void InstallReports() {
    using KorvaneMain::CommandRegistry;
    namespace t = KorvaneMain::targets;
    // Both arguments are strings, so swapping the mode and the representative would still compile.
    CommandRegistry::add(t::ImprimerListeClients,
                         [](const QString& mode, const QString& representative) { ImprimerListeClients(mode, representative); });
    CommandRegistry::add(t::ImprimerListeContrats, [](const KorvaneMain::ListPrintJob& list) { ImprimerListeContrats(list); });
    CommandRegistry::add(t::ImprimerListeFabrications, [](const KorvaneMain::ListPrintJob& list) { ImprimerListeFabrications(list); });
    CommandRegistry::add(t::ImprimerListeProduits, [](const KorvaneMain::ListPrintJob& list) { ImprimerListeProduits(list); });
    CommandRegistry::add(t::ImprimerListeFormules, [](const KorvaneMain::ListPrintJob& list) { ImprimerListeFormules(list); });
    CommandRegistry::add(t::ImprimerStatsCommandes, [](const KorvaneMain::OrderStatsJob& stats) { ImprimerStatsCommandes(stats); });
    CommandRegistry::add(t::ImprimerStocks, [](const QString& mode) { ImprimerStocks(mode); });
}

}  // namespace Reports
