#include "app/Wiring.h"

#include "clients/ClientServices.h"
#include "clients/FrmCommercial.h"
#include "clients/FrmNoClient.h"
#include "data/DataHooks.h"
#include "data/DataLayer.h"
#include "datawindows/DataWindows.h"
#include "documents/DeliveryNotePrinting.h"
#include "documents/FrmImprimerBL.h"
#include "documents/OrderForm.h"
#include "exchanges/ExchangeImports.h"
#include "exchanges/InvoicingExports.h"
#include "formulas/FormulaHandOvers.h"
#include "formulas/FrmFormule.h"
#include "manufacturing/BatchHandOvers.h"
#include "manufacturing/FrmFabrication.h"
#include "manufacturing/FrmFabricationCreer.h"
#include "maintenance/FrmKorvaneBackup.h"
#include "maintenance/FrmKorvaneSupport.h"
#include "maintenance/FrmKorvaneUpdate.h"
#include "manufacturing/ManufacturingServices.h"
#include "orders/FrmCommande.h"
#include "orders/FrmCommandeOp.h"
#include "orders/FrmCommandeStats.h"
#include "orders/OrderHandOvers.h"
#include "planning/FrmPlanning.h"
#include "planning/FrmPlannings.h"
#include "planning/PlanningHandOvers.h"
#include "planning/TripHandOvers.h"
#include "rawmaterials/FrmMP.h"
#include "rawmaterials/FrmRefTable.h"
#include "reports/ClientSheet.h"
#include "reports/ContractStats.h"
#include "reports/Consumption.h"
#include "reports/Forecast.h"
#include "reports/ExchangeList.h"
#include "reports/ReportLists.h"
#include "reports/OrderStats.h"
#include "reports/Reports.h"
#include "reports/StockSheets.h"
#include "shell/Commands.h"
#include "shell/CommandRegistry.h"
#include "shell/ListPrintCommands.h"
#include "shell/PromptedCommands.h"
#include "base/Services.h"
#include "shell/ShellLayer.h"
#include "shell/SystemCommands.h"
#include "shelldb/DbCommands.h"
#include "shelldb/DbMaintenance.h"
#include "shelldb/UpdateCheck.h"
#include "stock/FrmMPEntree.h"
#include "stock/MPBilanDialog.h"
#include "stock/StockSubsystem.h"
#include "trace/TraceWindows.h"
#include "trace/FrmTraceStocks.h"
#include "stock/StockMaintenance.h"
#include "stock/StockHandOvers.h"
#include "terminal/FrmVIv200.h"

namespace qv::app {

namespace {

// The subsystems the program does not have yet. Their hand-overs answer as
// the program always has without them; each goes when its subsystem installs
// its own.
class NotBuiltYet final : public ExchangeServices, public FormulaSmsServices, public DeliveryNoteLabels {
public:
    // No SMS follow-up to run.
    void SuiviSMS() override {}
    // The SMS window is not available yet.
    void EnvoyerSMSFormule(const QString&) override { KorvaneMain::FonctionNonDispo(); }
    // The labels of a delivery note's lines are not available yet.
    void ImprimerEtiquettesBL(qint32, const QString&, const QString&, const QList<qint32>&) override {
        KorvaneMain::FonctionNonDispo();
    }
};

// The raw-material label of the pending versions window: not available until
// the labels are built.
class LabelsNotBuiltYet final : public RawMaterialLabelPrinting {
public:
    bool ImprimerEtiquetteMP(qint32, const QString&) override { return false; }
};

// The lists the raw-material statistics print, from the reports.
class StatsLists final : public RawMaterialStatsPrinting {
public:
    bool ImprimerListeMP(const QString& mode, const QString& title, const QList<qint32>& idproduits) override {
        KorvaneAppPrint::ImprimerListeMP(mode, title, idproduits);
        return true;
    }
    bool ImprimerListeEchanges(const QString& mode, const QString& title, const QList<qint32>& idproduits, bool echanges,
                               qint32 idechangemp) override {
        // Whole numbers read from the database: written out, so a long period
        // stays within the engines' limits on bound values.
        QStringList ids;
        for (qint32 id : idproduits) ids << QString::number(id);
        const qv::ListPrintJob lines{mode, title,
                                     QStringLiteral("SELECT * FROM commande_produit cp LEFT JOIN commande ON cp.idcommande = "
                                                    "commande.idcommande WHERE cp.idproduit IN (") +
                                         (ids.isEmpty() ? QStringLiteral("NULL") : ids.join(QStringLiteral(", "))) +
                                         QStringLiteral(") ORDER BY cp.idproduit;"),
                                     {}, {}, false};
        KorvaneAppPrint::ImprimerListeEchanges(lines, echanges, idechangemp);
        return true;
    }
};

// The consumption and forecast reports of the consumption window.
class ConsumptionReports final : public RawMaterialConsumptionPrinting {
public:
    bool ImprimerConsoMP(const QString& mode, qint32 iddepot, const QList<qint32>& idmps, const QDate& debut,
                         const QDate& fin) override {
        KorvaneAppPrint::ImprimerConsoMP(mode, iddepot, idmps, debut, fin);
        return true;
    }
    bool ImprimerPrevisionsMP(const QString& mode, qint32 iddepot, const QList<qint32>& idmps, const QDate& debut,
                              const QDate& fin) override {
        KorvaneAppPrint::ImprimerPrevisionsMP(mode, iddepot, idmps, debut, fin);
        return true;
    }
};

// The composition sheet the formula windows print, from the reports.
class CompositionSheet final : public CompositionSheetServices {
public:
    void ImprimerCompoFormule(qint32 idformulecompo, const QString& mode) override {
        KorvaneAppPrint::ImprimerCompoFormule(idformulecompo, mode);
    }
};

// The order statistics the orders' window asks of the reports.
class OrderStats final : public OrderStatsPrinting {
public:
    bool ImprimerStatsCommandes(const QString& mode, const QString& debut, const QString& fin, bool tous, bool detail,
                                const QString& commerciaux, const QString& fichier) override {
        OrderStatsJob job{mode, debut, fin, tous, detail, {}, fichier};
        // Only whole numbers reach the query; anything else selects nobody.
        if (!tous) job.representativeIds = KorvaneAppFunctions::ParseIdList(commerciaux).value_or(QList<qint32>());
        KorvaneAppPrint::ImprimerStatsCommandes(job);
        return true;
    }
};

// The client account sheet and the contract statistics the client windows
// print, from the reports.
class ClientPrints final : public ClientReports {
public:
    bool Available() const override { return true; }
    void ImprimerFicheClient(qint32 idclient, const QString& mode, const QString& kind, qint32 account) override {
        KorvaneAppPrint::ImprimerFicheClient(idclient, mode, kind, account);
    }
    void ImprimerStatsContrats(const QString& mode, const QString& firstMonth, const QString& lastMonth, bool allReps,
                               int layout, bool groupByRep, const QString& repIds) override {
        KorvaneAppPrint::StatsContratsJob job{mode, firstMonth, lastMonth, allReps, layout, groupByRep, {}};
        // Only whole numbers reach the query; anything else selects nobody.
        if (!allReps) job.representativeIds = KorvaneAppFunctions::ParseIdList(repIds).value_or(QList<qint32>());
        KorvaneAppPrint::ImprimerStatsContrats(job);
    }
};

// The SMS window for a client: not available until it is built.
class ClientsSmsNotBuiltYet final : public ClientSms {
public:
    void EnvoyerSMSClient(qint32) override { KorvaneMain::FonctionNonDispo(); }
};

// The order form of an order line, from the documents.
class OrderForm final : public OrderFormPrint {
public:
    void ImprimerBonCommande(qint32 idproduit, const QString& mode) override {
        KorvaneAppPrint::ImprimerBonCommande(idproduit, mode);
    }
};

// A delivery note's invoicing exports and the creation of a client from the
// accounting program's file, from the exchanges.
class AccountingExchanges final : public DeliveryNoteExports, public AccountingClientImport {
public:
    bool Available() const override { return true; }
    QString ProjectionExportBL(qint32 idbl, bool reversal) override { return KorvaneAppData::ProjectionExportBL(idbl, reversal); }
    bool CeresExportBL(qint32 idbl, bool reversal) override { return KorvaneAppData::CeresExportBL(idbl, reversal); }
    qint32 CeresImportClient(const QString& noclient) override { return KorvaneAppData::CeresImportClient(noclient); }
};

// What the trip editor hands over to manufacturing, the documents and the
// exchanges: not available until those are built.
// What the trip editor asks of manufacturing and the documents.
class PlanningHandOvers final : public BatchCreation, public DeliveryNotePrinting {
public:
    bool Fabriquer(const QList<qint32>& idproduits) override { return KorvaneAppFunctions::Fabriquer(idproduits); }
    void ImprimerBonLivraison(qint32 idbl, const QString& mode) override {
        KorvaneAppFunctions::ImprimerBonLivraison(idbl, mode);
    }
};

// The SMS announcing a delivery, from the exchanges: not available until
// they are built.
class PlanningSmsNotBuiltYet final : public PlanningSms {
public:
    void EnvoyerSMSPlanning(qint32, qint32, QWidget*) override { KorvaneMain::FonctionNonDispo(); }
};

}  // namespace

void Wire() {
    // Built once, they live until the process ends.
    static KorvaneMain::ShellLayer shell;
    static KorvaneData::DataLayer data;
    static KorvaneData::DataWindows dataWindows;
    static KorvaneMain::UpdateCheck updateCheck;
    static KorvaneAppData::StockSubsystem stock;
    static NotBuiltYet notBuiltYet;
    static CompositionSheet compositionSheet;
    static OrderForm orderForm;
    static OrderStats orderStats;
    static ClientPrints clientPrints;
    static ClientsSmsNotBuiltYet clientsSmsNotBuiltYet;
    static LabelsNotBuiltYet labelsNotBuiltYet;
    static StatsLists statsLists;
    static ConsumptionReports consumptionReports;
    static KorvaneAppData::OrderAllocationWindow orderAllocation;
    static KorvaneAppData::ClientSearchByName clientSearch;
    static KorvaneBackup::BackupWindow backupWindow;
    static KorvaneAppData::OrderLineQuantitiesService orderLineQuantities;
    static AccountingExchanges accountingExchanges;
    static PlanningHandOvers planningHandOvers;
    static PlanningSmsNotBuiltYet planningSmsNotBuiltYet;
    static Trace::TraceCatalogues traceCatalogues;

    services::shell.install(&shell);
    services::commands.install(&shell);
    services::data.install(&data);
    services::errorReport.install(&data);
    services::connectionWindows.install(&dataWindows);
    services::update.install(&updateCheck);
    services::stock.install(&stock);
    services::stockWindows.install(&stock);
    services::backup.install(&backupWindow);
    services::exchanges.install(&notBuiltYet);
    services::orderLineQuantities.install(&orderLineQuantities);
    services::orderAllocation.install(&orderAllocation);
    services::clientSearch.install(&clientSearch);
    services::clientImport.install(&accountingExchanges);
    services::clientReports.install(&clientPrints);
    services::clientSms.install(&clientsSmsNotBuiltYet);
    services::orderStatsPrint.install(&orderStats);
    services::formulaSms.install(&notBuiltYet);
    services::compositionSheet.install(&compositionSheet);
    services::deliveryNoteLabels.install(&notBuiltYet);
    services::rawMaterialLabel.install(&labelsNotBuiltYet);
    services::rawMaterialStatsPrint.install(&statsLists);
    services::rawMaterialConsumptionPrint.install(&consumptionReports);
    services::deliveryNoteExports.install(&accountingExchanges);
    services::orderFormPrint.install(&orderForm);
    services::batchCreation.install(&planningHandOvers);
    services::deliveryNotePrinting.install(&planningHandOvers);
    services::planningSms.install(&planningSmsNotBuiltYet);
    services::traceCatalogue.install(&traceCatalogues);

    // What the command words open and run, subsystem by subsystem.
    KorvaneMain::InstallCommands();
    KorvaneAppFunctions::InstallDatabaseCommands();
    KorvaneMain::InstallSystemCommands();
    KorvaneMain::InstallUpdateCommands();
    KorvaneAppFunctions::InstallMaintenanceCommands();
    RawMaterials::InstallRawMaterialWindows();
    KorvaneAppData::InstallClientWindows();
    RawMaterials::InstallReferenceEditors();
    Formulas::InstallFormulaWindows();
    KorvaneAppData::InstallOrderWindows();
    KorvaneAppData::InstallOrderStatsWindow();
    Planning::InstallPlanningWindows();
    Planning::InstallPlanningBoard();
    KorvaneAppData::InstallStockWindows();
    KorvaneAppPrint::InstallDocumentWindows();
    KorvaneAppPrint::InstallReports();
    KorvaneAppData::InstallManufacturingWindows();
    KorvaneAppData::InstallExchangeCommands();
    KorvaneBackup::InstallMaintenanceWindows();
    KorvaneSupport::InstallSupportWindows();
    Trace::InstallTraceWindows();
    Trace::InstallTraceReportWindows();
    Terminal::InstallTerminalPlugin();
    KorvaneAppData::InstallStockMaintenanceCommands();
}

QString WiringError() {
    const QStringList missing = MissingServices();
    if (missing.isEmpty()) return {};
    return QStringLiteral("Démarrage impossible : service(s) non installé(s) par le programme : %1.")
        .arg(missing.join(QStringLiteral(", ")));
}

}  // namespace qv::app
