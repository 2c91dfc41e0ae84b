// Quiverton: feed-mill management. The process lives in the splash window's
// loading sequence once start-up has handed over to it.
#include "app/Program.h"
#include "base/ErrorHandler.h"
#include "base/Services.h"
#include "base/Termination.h"
#include "shell/MainState.h"
#include "shell/QtUiServices.h"
#include "shell/Startup.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    QStringList given;
    for (int i = 1; i < argc; ++i) given << QString::fromLocal8Bit(argv[i]);
    KorvaneMain::ChooseHeadlessPlatform(given);
    QApplication app(argc, argv);
    // A logout or a service stop ends the program through its own way out:
    // what runs finishes or is undone, then the loops end and the lock goes.
    KorvaneFunctions::EndOnSignals([](int signal) {
        KorvaneFunctions::LogEndReason(QStringLiteral("Arrêt demandé par le système (signal %1)").arg(signal));
        KorvaneMain::EndThroughShell(128 + signal);
    });
    // Without a display no one can answer a box: a script run must not wait for ever.
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) KorvaneFunctions::SetUi(KorvaneMain::MakeUnattendedUiServices());
    else KorvaneFunctions::SetUi(KorvaneMain::MakeQtUiServices());
    // A service nobody installed would be skipped without a word: refuse to start.
    if (const QString error = App::app::SetUpProgram(); !error.isEmpty()) {
        std::fprintf(stderr, "%s\n", error.toLocal8Bit().constData());
        return EXIT_FAILURE;
    }

    QStringList args = QApplication::arguments();
    args.removeFirst();
    // Not started (a second instance refused, no connection chosen): never
    // a success for the script or scheduler that started it.
    if (!KorvaneMain::Main(args)) return KorvaneFunctions::BatchExitCode() != 0 ? KorvaneFunctions::BatchExitCode() : EXIT_FAILURE;
    const int code = app.exec();
    // Ended by a signal: the connection closes here, an open transaction with it.
    if (KorvaneFunctions::TerminationRequested())
        if (KorvaneFunctions::DataServices* data = KorvaneFunctions::services::data.get()) data->Disconnect();
    return code;
}
