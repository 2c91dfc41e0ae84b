#include "app/Wiring.h"

#include "base/Services.h"
#include "clients/FrmCommercial.h"
#include "data/DataLayer.h"
#include "datawindows/DataWindows.h"
#include "documents/FrmImprimerBL.h"
#include "documents/OrderForm.h"
#include "exchanges/ExchangeHandOvers.h"
#include "exchanges/ExchangeImports.h"
#include "exchanges/FrmSMS.h"
#include "formulas/FrmFormule.h"
#include "labels/FeedLabel.h"
#include "labels/FrmImprimerEti.h"
#include "maintenance/FrmKorvaneBackup.h"
#include "maintenance/FrmKorvaneSupport.h"
#include "maintenance/FrmKorvaneUpdate.h"
#include "manufacturing/FrmFabrication.h"
#include "manufacturing/ManufacturingServices.h"
#include "orders/FrmCommande.h"
#include "orders/FrmCommandeStats.h"
#include "planning/FrmPlanning.h"
#include "planning/FrmPlannings.h"
#include "rawmaterials/FrmMP.h"
#include "rawmaterials/FrmRefTable.h"
#include "reports/ReportHandOvers.h"
#include "reports/Reports.h"
#include "shell/Commands.h"
#include "shell/ShellLayer.h"
#include "shell/SystemCommands.h"
#include "shelldb/DbCommands.h"
#include "shelldb/DbMaintenance.h"
#include "shelldb/UpdateCheck.h"
#include "stock/FrmMPEntree.h"
#include "stock/StockMaintenance.h"
#include "stock/StockSubsystem.h"
#include "terminal/FrmVIv200.h"
#include "trace/FrmTraceStocks.h"
#include "trace/TraceWindows.h"

namespace qv::app {

void Wire() {
    // Built once, they live until the process ends.
    static KorvaneMain::ShellLayer shell;
    static KorvaneData::DataLayer data;
    static KorvaneData::DataWindows dataWindows;
    static KorvaneMain::UpdateCheck updateCheck;
    static KorvaneAppData::StockSubsystem stock;
    static KorvaneBackup::BackupWindow backupWindow;
    static KorvaneAppData::OrderLineQuantitiesService orderLineQuantities;
    static KorvaneAppPrint::FeedLabels feedLabels;
    static KorvaneAppPrint::OrderFormHandOver orderForm;
    static KorvaneAppPrint::ReportHandOvers reports;
    static KorvaneAppData::ExchangeHandOvers exchanges;

    services::shell.install(&shell);
    services::commands.install(&shell);
    services::data.install(&data);
    services::errorReport.install(&data);
    services::connectionWindows.install(&dataWindows);
    services::update.install(&updateCheck);
    services::stock.install(&stock);
    services::backup.install(&backupWindow);
    services::orderLineQuantities.install(&orderLineQuantities);
    services::exchanges.install(&exchanges);
    services::clientImport.install(&exchanges);
    services::clientSms.install(&exchanges);
    services::formulaSms.install(&exchanges);
    services::planningSms.install(&exchanges);
    services::deliveryNoteExports.install(&exchanges);
    services::clientReports.install(&reports);
    services::orderStatsPrint.install(&reports);
    services::compositionSheet.install(&reports);
    services::rawMaterialStatsPrint.install(&reports);
    services::rawMaterialConsumptionPrint.install(&reports);
    services::rawMaterialLabel.install(&feedLabels);
    services::feedLabel.install(&feedLabels);
    services::orderFormPrint.install(&orderForm);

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
