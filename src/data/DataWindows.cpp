/*
 * Connects the shell's two hooks to the connection chooser and connection manager windows, which
 * open only when called.
 */
#include "data/DataWindows.h"

#include "data/DataHooks.h"
#include "shell/ShellUtils.h"

namespace KorvaneData {

void InstallDataWindows() {
    qv::hooks::showConnectionChooser = [] { return ShowConnectionChooser(); };
    qv::hooks::showConnectionManager = [] { ShowConnectionManagerWindow(); };
}

}  // namespace KorvaneData
