// Quiverton: feed-mill management. The process lives in the splash window's
// loading sequence once start-up has handed over to it.
#include "shell/AppState.h"
#include "shell/ErrorHandler.h"
#include "shell/FrmKorvaneSplash.h"
#include "shell/StatusBar.h"
#include "shell/Startup.h"

#include <QApplication>

#if __has_include("data/DataHooks.h")
#include "data/DataHooks.h"
#define QV_HAS_DATA_HOOKS 1
#endif

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quiverton"));
    QApplication::setOrganizationName(QStringLiteral("Korvane"));

    qv::hooks::showSplash = [] {
        auto* splash = new FrmKorvaneSplash;
        splash->setAttribute(Qt::WA_DeleteOnClose);
        splash->show();
    };
#ifdef QV_HAS_DATA_HOOKS
    // The data layer writes its messages (reconnecting...) to the status bar.
    qv::hooks::statusText = [](const QString& text, int icon, int durationMs) {
        KorvaneMain::StatusText(text, icon, qint16(qBound(-32768, durationMs, 32767)));
    };
#endif

    QStringList args = QApplication::arguments();
    args.removeFirst();
    if (!KorvaneFunctions::Main(args)) return KorvaneFunctions::BatchExitCode();
    return app.exec();
}
