/*
 * Joins the program's parts at start-up. Wire() builds the implementing objects, puts their
 * addresses into the service slots through which the subsystems reach one another, then lets each
 * subsystem register what its command words open. Callers go through a slot, so they need no
 * knowledge of the class behind it. WiringError() asks the base which slots are still empty, so
 * its answer means something only after Wire() has run.
 */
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
#include "maintenance/Restore.h"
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

namespace App::app {

// The objects are function statics because the slots are given their addresses: an ordinary local
// would be gone when Wire() returns and leave the slots pointing at nothing. They are constructed
// in the order written, on the first call, and destroyed in the reverse order at a normal exit, so
// an object may rely on those declared above it for its whole life.
void Wire() {
    // Built once, they live until the process ends.
    static KorvaneMain::ShellLayer shell;
    static KorvaneData::DataLayer data;
    static DataWindows::DataWindowsService dataWindows;
    static ShellDb::UpdateCheck updateCheck;
    static Stock::StockSubsystem stock;
    static Maintenance::BackupWindow backupWindow;
    static Maintenance::RestoreRecovery restoreRecovery;
    static Manufacturing::OrderLineQuantitiesService orderLineQuantities;
    static Labels::FeedLabels feedLabels;
    static Documents::OrderFormHandOver orderForm;
    static Reports::ReportHandOvers reports;
    static Exchanges::ExchangeHandOvers exchanges;

    // One object may fill several slots, each slot seeing only the interface it asks for: the
    // shell also runs the commands, the data layer also takes error reports, and the exchanges
    // object serves six slots. A new slot needs its line here, or WiringError() is what reports it
    // at start-up.
    KorvaneFunctions::services::shell.install(&shell);
    KorvaneFunctions::services::commands.install(&shell);
    KorvaneFunctions::services::data.install(&data);
    KorvaneFunctions::services::errorReport.install(&data);
    KorvaneFunctions::services::connectionWindows.install(&dataWindows);
    KorvaneFunctions::services::update.install(&updateCheck);
    KorvaneData::services::stock.install(&stock);
    KorvaneFunctions::services::backup.install(&backupWindow);
    KorvaneFunctions::services::restore.install(&restoreRecovery);
    Clients::services::orderLineQuantities.install(&orderLineQuantities);
    KorvaneData::services::exchanges.install(&exchanges);
    Clients::services::clientImport.install(&exchanges);
    Clients::services::clientSms.install(&exchanges);
    Formulas::services::formulaSms.install(&exchanges);
    Planning::services::planningSms.install(&exchanges);
    Manufacturing::services::deliveryNoteExports.install(&exchanges);
    Clients::services::clientReports.install(&reports);
    Orders::services::orderStatsPrint.install(&reports);
    Formulas::services::compositionSheet.install(&reports);
    Stock::services::rawMaterialStatsPrint.install(&reports);
    Stock::services::rawMaterialConsumptionPrint.install(&reports);
    Stock::services::rawMaterialLabel.install(&feedLabels);
    Documents::services::feedLabel.install(&feedLabels);
    Manufacturing::services::orderFormPrint.install(&orderForm);

    // What the command words open and run, subsystem by subsystem.
    KorvaneMain::InstallCommands();
    ShellDb::InstallDatabaseCommands();
    KorvaneMain::InstallSystemCommands();
    ShellDb::InstallUpdateCommands();
    ShellDb::InstallMaintenanceCommands();
    RawMaterials::InstallRawMaterialWindows();
    Clients::InstallClientWindows();
    RawMaterials::InstallReferenceEditors();
    Formulas::InstallFormulaWindows();
    Orders::InstallOrderWindows();
    Orders::InstallOrderStatsWindow();
    Planning::InstallPlanningWindows();
    Planning::InstallPlanningBoard();
    Stock::InstallStockWindows();
    Documents::InstallDocumentWindows();
    Labels::InstallLabelWindows();
    Reports::InstallReports();
    Manufacturing::InstallManufacturingWindows();
    Exchanges::InstallExchangeCommands();
    Exchanges::InstallSmsWindows();
    Maintenance::InstallMaintenanceWindows();
    Maintenance::InstallSupportWindows();
    Trace::InstallTraceWindows();
    Trace::InstallTraceReportWindows();
    Terminal::InstallTerminalPlugin();
    Stock::InstallStockMaintenanceCommands();
}

QString WiringError() {
    // The missing slots are put into one sentence, parted by a comma and a blank, so a single
    // failed start shows them together: two slots named a and b end the text with "a, b.".
    const QStringList missing = KorvaneFunctions::MissingServices();
    if (missing.isEmpty()) return {};
    return QStringLiteral("Démarrage impossible : service(s) non installé(s) par le programme : %1.")
        .arg(missing.join(QStringLiteral(", ")));
}

}  // namespace App::app
