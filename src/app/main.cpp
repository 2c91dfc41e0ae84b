// Quiverton: feed-mill management. The process lives in the splash window's
// loading sequence once start-up has handed over to it.
#include "data/Connection.h"
#include "data/DataHooks.h"
#include "data/DataWindows.h"
#include "data/Upgrade.h"
#include "rawmaterials/FrmMP.h"
#include "shell/AppState.h"
#include "shell/Commands.h"
#include "shell/ErrorHandler.h"
#include "shell/FrmKorvaneSplash.h"
#include "shell/StatusBar.h"
#include "shell/SystemCommands.h"
#include "shell/UiServices.h"
#include "shell/Startup.h"
#include "shell/db/DbCommands.h"
#include "shell/db/DbMaintenance.h"
#include "shell/db/UpdateCheck.h"
#include "stock/ConvertStocks.h"

#include <QApplication>


int main(int argc, char** argv) {
    QStringList given;
    for (int i = 1; i < argc; ++i) given << QString::fromLocal8Bit(argv[i]);
    KorvaneFunctions::ChooseHeadlessPlatform(given);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quiverton"));
    QApplication::setOrganizationName(QStringLiteral("Korvane"));
    qv::InstallQtTranslations();
    // Without a display no one can answer a box: a script run must not wait for ever.
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) qv::SetUi(qv::MakeUnattendedUiServices());

    KorvaneData::InstallDataHooks();
    KorvaneAppData::InstallStockHooks();
    qv::hooks::splashLoadInterf = [] { KorvaneAppConfig::SplashLoadInterf(); };
    KorvaneData::InstallDataWindows();
    KorvaneMain::InstallCommands();
    KorvaneAppFunctions::InstallDatabaseCommands();
    KorvaneMain::InstallSystemCommands();
    KorvaneMain::InstallUpdateCommands();
    KorvaneAppFunctions::InstallMaintenanceCommands();
    RawMaterials::InstallRawMaterialWindows();
    qv::hooks::showSplash = [] {
        auto* splash = new FrmKorvaneSplash;
        splash->setAttribute(Qt::WA_DeleteOnClose);
        splash->show();
    };
    // The data layer writes its messages (reconnecting...) to the status bar.
    qv::hooks::statusText = [](const QString& text, int icon, int durationMs) {
        KorvaneMain::StatusText(text, icon, qint16(qBound(-32768, durationMs, 32767)));
    };

    QStringList args = QApplication::arguments();
    args.removeFirst();
    if (!KorvaneFunctions::Main(args)) return KorvaneFunctions::BatchExitCode();
    return app.exec();
}
