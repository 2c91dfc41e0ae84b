// Quiverton: feed-mill management. The process lives in the splash window's
// loading sequence once start-up has handed over to it.
#include "app/Program.h"
#include "base/ErrorHandler.h"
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
    return app.exec();
}
