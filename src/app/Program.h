#pragma once
// The program's set-up, the one main() runs: the tests that start the
// program call it too, so that what main does is what they check.
#include <QString>

namespace App::app {

// Names the application, keeps it running until someone asks it to end (not
// when its last window closes), speaks French and wires its parts. Once the
// QApplication exists and the user-interface services are chosen. Empty when
// it can start; otherwise why not (a service slot still empty).
QString SetUpProgram();

}  // namespace App::app
