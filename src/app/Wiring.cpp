#include "app/Wiring.h"

#include "clients/ClientServices.h"
#include "clients/FrmCommercial.h"
#include "data/DataHooks.h"
#include "data/DataLayer.h"
#include "datawindows/DataWindows.h"
#include "formulas/FormulaHandOvers.h"
#include "formulas/FrmFormule.h"
#include "maintenance/FrmKorvaneBackup.h"
#include "maintenance/FrmKorvaneUpdate.h"
#include "manufacturing/ManufacturingServices.h"
#include "orders/FrmCommande.h"
#include "rawmaterials/FrmMP.h"
#include "rawmaterials/FrmRefTable.h"
#include "shell/Commands.h"
#include "base/Services.h"
#include "shell/ShellLayer.h"
#include "shell/SystemCommands.h"
#include "shelldb/DbCommands.h"
#include "shelldb/DbMaintenance.h"
#include "shelldb/UpdateCheck.h"
#include "stock/FrmMPEntree.h"
#include "stock/MPBilanDialog.h"
#include "stock/StockSubsystem.h"

namespace qv::app {

namespace {

// The subsystems the program does not have yet. Their hand-overs answer as
// the program always has without them; each goes when its subsystem installs
// its own.
class NotBuiltYet final : public ExchangeServices, public FormulaSmsServices,
                          public CompositionSheetServices {
public:
    // No SMS follow-up to run.
    void SuiviSMS() override {}
    // The SMS window and the composition sheet are not available yet.
    void EnvoyerSMSFormule(const QString&) override { KorvaneMain::FonctionNonDispo(); }
    void ImprimerCompoFormule(qint32, const QString&) override { KorvaneMain::FonctionNonDispo(); }
};

// What the clients ask of the orders, and their own search by name: not
// available until those are built.
class ClientsNotBuiltYet final : public OrderAllocation, public ClientSearchWindow {
public:
    bool DetecterOp(qint32) override { return false; }
    bool ChercherNomClient(const QString&, bool) override { return false; }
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
    static KorvaneBackup::BackupWindow backupWindow;
    static ClientsNotBuiltYet clientsNotBuiltYet;
    static KorvaneAppData::OrderLineQuantitiesService orderLineQuantities;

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
    services::orderAllocation.install(&clientsNotBuiltYet);
    services::clientSearch.install(&clientsNotBuiltYet);
    services::formulaSms.install(&notBuiltYet);
    services::compositionSheet.install(&notBuiltYet);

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
    KorvaneAppData::InstallStockWindows();
    KorvaneBackup::InstallMaintenanceWindows();
}

QString WiringError() {
    const QStringList missing = MissingServices();
    if (missing.isEmpty()) return {};
    return QStringLiteral("Démarrage impossible : service(s) non installé(s) par le programme : %1.")
        .arg(missing.join(QStringLiteral(", ")));
}

}  // namespace qv::app
