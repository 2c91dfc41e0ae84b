#pragma once
// The one place where the program's parts are joined: every service slot
// (base/Services.h) gets its implementation and the command registry its
// windows and procedures. main() calls Wire() before anything else runs and
// refuses to start while WiringError() has something to say.
#include <QString>

namespace App::app {

// Installs every service and registers every command target. Once per process.
void Wire();
// The start-up error when a service slot is still empty: names them all.
// Empty when the wiring is whole.
QString WiringError();

}  // namespace App::app
