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
#include "maintenance/FrmKorvaneUpdate.h"
#include "manufacturing/ManufacturingServices.h"
#include "orders/FrmCommande.h"
#include "orders/FrmCommandeOp.h"
#include "orders/FrmCommandeStats.h"
#include "orders/OrderHandOvers.h"
#include "planning/FrmPlanning.h"
#include "planning/PlanningHandOvers.h"
#include "rawmaterials/FrmMP.h"
#include "rawmaterials/FrmRefTable.h"
#include "shell/Commands.h"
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
#include "stock/StockMaintenance.h"
#include "stock/StockHandOvers.h"
#include "terminal/FrmVIv200.h"

namespace qv::app {

namespace {

// The subsystems the program does not have yet. Their hand-overs answer as
// the program always has without them; each goes when its subsystem installs
// its own.
class NotBuiltYet final : public ExchangeServices, public FormulaSmsServices,
                          public CompositionSheetServices, public DeliveryNoteLabels {
public:
    // No SMS follow-up to run.
    void SuiviSMS() override {}
    // The SMS window and the composition sheet are not available yet.
    void EnvoyerSMSFormule(const QString&) override { KorvaneMain::FonctionNonDispo(); }
    void ImprimerCompoFormule(qint32, const QString&) override { KorvaneMain::FonctionNonDispo(); }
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

// The lists of the raw-material statistics: not available until the reports
// are built.
class StatsListsNotBuiltYet final : public RawMaterialStatsPrinting {
public:
    bool ImprimerListeMP(const QString&, const QString&, const QList<qint32>&) override { return false; }
    bool ImprimerListeEchanges(const QString&, const QString&, const QList<qint32>&, bool, qint32) override { return false; }
};

// What the orders ask of the reports (the order statistics): not available
// until those are built.
class OrdersNotBuiltYet final : public OrderStatsPrinting {
public:
    bool ImprimerStatsCommandes(const QString&, const QString&, const QString&, bool, bool, const QString&,
                                const QString&) override {
        return false;
    }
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

}  // namespace

void Wire() {
    // Built once, they live until the process ends.
    static KorvaneMain::ShellLayer shell;
    static KorvaneData::DataLayer data;
    static KorvaneData::DataWindows dataWindows;
    static KorvaneMain::UpdateCheck updateCheck;
    static KorvaneAppData::StockSubsystem stock;
    static NotBuiltYet notBuiltYet;
    static OrderForm orderForm;
    static OrdersNotBuiltYet ordersNotBuiltYet;
    static LabelsNotBuiltYet labelsNotBuiltYet;
    static StatsListsNotBuiltYet statsListsNotBuiltYet;
    static KorvaneAppData::OrderAllocationWindow orderAllocation;
    static KorvaneAppData::ClientSearchByName clientSearch;
    static KorvaneBackup::BackupWindow backupWindow;
    static KorvaneAppData::OrderLineQuantitiesService orderLineQuantities;
    static AccountingExchanges accountingExchanges;
    static PlanningHandOvers planningHandOvers;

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
    services::orderStatsPrint.install(&ordersNotBuiltYet);
    services::formulaSms.install(&notBuiltYet);
    services::compositionSheet.install(&notBuiltYet);
    services::deliveryNoteLabels.install(&notBuiltYet);
    services::rawMaterialLabel.install(&labelsNotBuiltYet);
    services::rawMaterialStatsPrint.install(&statsListsNotBuiltYet);
    services::deliveryNoteExports.install(&accountingExchanges);
    services::orderFormPrint.install(&orderForm);
    services::batchCreation.install(&planningHandOvers);
    services::deliveryNotePrinting.install(&planningHandOvers);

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
    KorvaneAppData::InstallStockWindows();
    KorvaneAppPrint::InstallDocumentWindows();
    KorvaneAppData::InstallManufacturingWindows();
    KorvaneAppData::InstallExchangeCommands();
    KorvaneBackup::InstallMaintenanceWindows();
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
