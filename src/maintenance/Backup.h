#pragma once
// The backup: this workstation's database files, settings, print templates and
// logs packed into zip archives in DataPath/Backup/, each uploaded by FTP to
// the maker's off-site backup server and announced to the web service
// ("backup/"), whose "OK" alone counts a kind as sent.
//
// An archive takes its final name only once complete and checked, and stays
// in Backup/ (the last good one of its kind): a failed upload sends no notice;
// the user is told why.
#include "maintenance/DatabaseCopy.h"
#include "maintenance/FtpSession.h"

#include <QDateTime>
#include <QString>
#include <functional>

namespace Maintenance {

// The kinds in the order they are made and sent.
inline const QString AllKinds = QStringLiteral("BSPL");

// The letters of kinds present in `kinds` (upper case), in the order B, S, P, L.
QString ChosenKinds(const QString& kinds);
// The kinds ticked in the settings section Backup (a key counts when it holds exactly "1").
QString KindsFromSettings();
// The local archive of a kind: DataPath + "Backup/database.zip" and the like.
QString LocalArchive(QChar kind);
// The remote suffix of a kind: "_b.zip" and the like.
QString RemoteSuffix(QChar kind);
// The off-site settings of the section Backup. A port that is not a number
// raises; the password is read from the keyring or its legacy forms.
FtpSettings ReadFtpSettings();
// The remote name's first part: the workstation identifier in lower case, "_",
// and the backup's date-time in 14 digits.
QString RemoteBaseName(const QString& machineId, const QDateTime& when);
// The notice's address for one kind (GetWSURL("backup/") and its query keys).
QString NoticeAddress(const QString& comment, const QDateTime& when, QChar kind, const QString& remoteName);

// Whether a file of the folder belongs to the running program rather than to
// its data: the instance lock and the logs of the data folder. A database
// archive never takes them and a restore never replaces them, whatever the
// archive holds.
bool IsRunFile(const QString& folder, const QString& fileName);

// Packs the kind's archive ("B": the open site database's consistent copy and
// its backup.ini, DatabaseCopy.h; a database folder a site still names is not
// read). The archive is written beside the old one under a temporary name,
// read back (and the database copy checked whole), then renamed over it: a
// failure, a stop or a kill leaves the old archive as it was. True when one
// was written: a log archive needs the application log. `entries`, when
// given, receives the number of files packed. Raises CopyFailure (the text
// for the user), CopyStopped when `progress` said stop, or a file error.
bool MakeArchive(QChar kind, const QString& databaseFolder, int* entries = nullptr, const CopyProgress& progress = {});

// Removes what backups of this workstation's ended processes left in Backup/
// (their temporary archives and work folders) and the compacted copies beside
// the open embedded database. At start-up and before each backup.
void ClearBackupLeftovers();

// What a backup tells the user at its end.
struct BackupOutcome {
    QString error;    // the error box's text; empty when none
    QString warning;  // the warning box's text: the site's data is not in the backup
    QString status;   // what was saved and where; empty when nothing was made
};

// The whole backup (StartBackup's steps): `step` shows each step's text,
// `afterOptimise` runs once the database optimisation is done, `progress`
// shows the size done and may stop the backup (so does the system ending the
// program). Off-site settings still holding the shipped placeholder (or no
// server) keep the archives in Backup/ and say so, without trying to connect.
// An archive stays in Backup/ after its upload too: the last good one of each
// kind is always there.
BackupOutcome RunBackup(const QString& comment, const QString& kinds, const QString& databaseFolder,
                        const std::function<void(const QString&)>& step, const std::function<void()>& afterOptimise = {},
                        const CopyProgress& progress = {});

}  // namespace Maintenance
