#pragma once
// The start-up data load, run once per start right after the connection opens:
// the schema version, the layout of the site settings (parametre), the first
// values of the per-user settings store (copied from the older ".dat" files
// when they hold any), and the identifier of the cdc row titled "STNO".
//
// Every change is guarded by what it writes itself, so a second start changes
// nothing: each row of parametre by its name, the renumbering of an older
// layout by its row ImprimerBLNegoce, and the rows go in one transaction; a
// start cut short on a table without transactions (MyISAM) leaves what the
// next start finishes. Two groups are tried again at every start: the removal
// of row 27 while the former option CeresGestionFactures exists, and the
// printer copies while printers.dat lists no BonFabrication.
#include <QString>

namespace KorvaneData {
// The database's schema version as read at start-up, before any upgrade.
inline qint16 DBVersion = 0;
}  // namespace KorvaneData

namespace KorvaneData {

// First values of the off-site backup settings (section Backup of the store).
inline const QString DefaultFTPServer = QStringLiteral("sauvegarde.korvane.example");
inline const QString DefaultFTPUser = QStringLiteral("hbsukkf-xhc");
// The maker's account password, only ever held in its stored "&H" form.
inline const QString DefaultFTPPass = QStringLiteral("&H93C0DCEEC59EC8D9E7DDC5C7");

void SplashLoadData();

}  // namespace KorvaneData
