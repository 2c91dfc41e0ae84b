/*
 * Names, end rule and language are set before the parts are built and wired; the text returned is
 * the wiring check's answer.
 */
#include "app/Program.h"

#include "app/Wiring.h"
#include "shell/QtUiServices.h"
#include "shell/Startup.h"

#include <QApplication>

namespace App::app {

QString SetUpProgram() {
    QApplication::setApplicationName(QStringLiteral("Quiverton"));
    QApplication::setOrganizationName(QStringLiteral("Korvane"));
    KorvaneMain::EndOnlyWhenAsked();
    KorvaneMain::SpeakFrench();
    Wire();
    return WiringError();
}

}  // namespace App::app
