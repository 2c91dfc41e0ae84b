// Quiverton: feed-mill management. The process lives in the splash window's
// loading sequence once start-up has handed over to it.
#include "data/Connection.h"
#include "shell/AppState.h"
#include "shell/ErrorHandler.h"
#include "shell/Startup.h"
#include "stock/ConvertStocks.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quiverton"));
    QApplication::setOrganizationName(QStringLiteral("Korvane"));

    KorvaneData::InstallDataHooks();
    KorvaneAppData::InstallStockHooks();

    QStringList args = QApplication::arguments();
    args.removeFirst();
    if (!KorvaneFunctions::Main(args)) return KorvaneFunctions::BatchExitCode();
    if (qv::hooks::showSplash) return app.exec();

    // No windows linked in: run the command-line commands and end.
    using KorvaneFunctions::CmdParams;
    auto run = [](const QString& cmd) {
        if (!cmd.isEmpty() && qv::hooks::exec) qv::hooks::exec(cmd);
    };
    run(CmdParams.value(QStringLiteral("execute")));
    if (!CmdParams.value(QStringLiteral("executebatch")).isEmpty()) {
        KorvaneFunctions::BatchMode = true;
        run(CmdParams.value(QStringLiteral("executebatch")));
    }
    return KorvaneFunctions::BatchExitCode();
}
