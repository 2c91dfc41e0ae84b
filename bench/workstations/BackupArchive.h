#pragma once
// A database archive of the connected site made by the backup itself
// (Maintenance::MakeArchive: the engine's consistent copy under a temporary
// name, checked, then renamed into Backup/), with the rows its backup.ini
// counted in the copy's snapshot: for the restore's tests and the soak's
// round trip, which restore it as the restore from the list does.
#include <QMap>
#include <QString>

namespace qvws {

struct ArchiveMade {
    bool ok = false;
    QString error;
    QString path;                // the archive the backup put in Backup/
    QMap<QString, qint64> rows;  // the snapshot's rows per table (lower case)
};

// The archive made; copied to zipPath as well when one is given.
ArchiveMade MakeDatabaseArchive(const QString& zipPath = QString());

}  // namespace qvws
