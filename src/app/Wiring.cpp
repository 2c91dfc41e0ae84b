#include "app/Wiring.h"

#include "clients/ClientServices.h"
#include "clients/FrmCommercial.h"
#include "clients/FrmNoClient.h"
#include "data/DataHooks.h"
#include "data/DataLayer.h"
#include "datawindows/DataWindows.h"
#include "documents/FeedLabelPrinting.h"
#include "documents/FrmImprimerBL.h"
#include "documents/OrderForm.h"
#include "exchanges/ExchangeImports.h"
#include "exchanges/FrmSMS.h"
#include "exchanges/FrmSmsCompose.h"
#include "exchanges/SmsSending.h"
#include "exchanges/InvoicingExports.h"
#include "formulas/FormulaHandOvers.h"
#include "formulas/FrmFormule.h"
#include "labels/FeedLabel.h"
#include "labels/FrmImprimerEti.h"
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

#include <QDateTimeEdit>
#include <QPointer>

namespace qv::app {

namespace {

// The feed label, from the labels: the pages the label dialogs print, and a
// raw material's label under its pending versions.
class FeedLabels final : public FeedLabelPrinting, public RawMaterialLabelPrinting {
public:
    void ImprimerEtiquette(ClsKorvanePrint& job, const EtiquetteArgs& args) override {
        KorvaneAppPrint::ImprimerEtiquette(job, args);
    }
    bool ImprimerEtiquetteMP(qint32 idmp, const QString& dateapplication) override {
        KorvaneAppPrint::ImprimerEtiquetteMP(idmp, dateapplication);
        return true;
    }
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

// The SMS windows and the delivery follow-up, from the exchanges. The trip
// window gives its planned date and reloads its trip after a sending.
class SmsExchanges final : public ExchangeServices, public FormulaSmsServices, public ClientSms, public PlanningSms {
public:
    void SuiviSMS() override { KorvaneAppData::SuiviSMS(); }
    void EnvoyerSMSFormule(const QString& message) override { KorvaneAppFunctions::EnvoyerSMSFormule(message); }
    void EnvoyerSMSClient(qint32 idclient) override { KorvaneAppFunctions::EnvoyerSMSClient(idclient); }
    void EnvoyerSMSPlanning(qint32 idclient, qint32 idplanning, QWidget* tripWindow) override {
        QPointer<FrmPlanning> trip = qobject_cast<FrmPlanning*>(tripWindow);
        const QDateTime prevue = trip ? trip->DtpDateHeure->dateTime() : QDateTime();
        KorvaneAppFunctions::EnvoyerSMSPlanning(idclient, idplanning, prevue, [trip, idplanning] {
            if (trip) trip->Modif(idplanning);
        });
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
    static CompositionSheet compositionSheet;
    static OrderForm orderForm;
    static OrderStats orderStats;
    static ClientPrints clientPrints;
    static SmsExchanges smsExchanges;
    static FeedLabels feedLabels;
    static StatsLists statsLists;
    static ConsumptionReports consumptionReports;
    static KorvaneAppData::OrderAllocationWindow orderAllocation;
    static KorvaneAppData::ClientSearchByName clientSearch;
    static KorvaneBackup::BackupWindow backupWindow;
    static KorvaneAppData::OrderLineQuantitiesService orderLineQuantities;
    static AccountingExchanges accountingExchanges;
    static PlanningHandOvers planningHandOvers;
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
    services::exchanges.install(&smsExchanges);
    services::orderLineQuantities.install(&orderLineQuantities);
    services::orderAllocation.install(&orderAllocation);
    services::clientSearch.install(&clientSearch);
    services::clientImport.install(&accountingExchanges);
    services::clientReports.install(&clientPrints);
    services::clientSms.install(&smsExchanges);
    services::orderStatsPrint.install(&orderStats);
    services::formulaSms.install(&smsExchanges);
    services::compositionSheet.install(&compositionSheet);
    services::rawMaterialLabel.install(&feedLabels);
    services::feedLabel.install(&feedLabels);
    services::rawMaterialStatsPrint.install(&statsLists);
    services::rawMaterialConsumptionPrint.install(&consumptionReports);
    services::deliveryNoteExports.install(&accountingExchanges);
    services::orderFormPrint.install(&orderForm);
    services::batchCreation.install(&planningHandOvers);
    services::deliveryNotePrinting.install(&planningHandOvers);
    services::planningSms.install(&smsExchanges);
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
    KorvaneAppPrint::InstallLabelWindows();
    KorvaneAppPrint::InstallReports();
    KorvaneAppData::InstallManufacturingWindows();
    KorvaneAppData::InstallExchangeCommands();
    KorvaneAppData::InstallSmsWindows();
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
