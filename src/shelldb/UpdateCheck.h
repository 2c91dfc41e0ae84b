#pragma once
// The update check and the remote maintenance: the two services of the
// maker's web service ("update/", "vnc/", at GetWSURL) the shell uses itself.
// A downloaded update is never run: it is saved and its folder shown, and
// only an address of the web service's own host over HTTPS is fetched.
#include "base/Services.h"

#include <QString>

namespace ShellDb {

// Asks "update/" for the newest release: its number, -1 without an answer,
// -2 for a reply that is not one, 0 when the version is no number. Fills
// `installerAddress` except for -1 and -2. Sets NewestRelease to 0 first.
qint32 GetNewVersion(QString& installerAddress);
// Asks, tells, shows the change log and, when the user agrees, downloads the
// new version and shows it in its folder.
void CheckNewVersion();
// Remote maintenance: after the user agrees, starts the remote-control
// program of "Main"/"VNCCommand" towards the address "vnc/" gives.
void VNC();

// Registers CheckNewVersion and VNC for the word table.
void InstallUpdateCommands();

// GetNewVersion for the main window's timer.
class UpdateCheck final : public KorvaneFunctions::UpdateServices {
public:
    qint32 GetNewVersion(QString& installerAddress) override;
};

}  // namespace ShellDb
