#pragma once
// A database archive of the connected site at a path of the caller's: the
// backup's own copy (Maintenance::CopyDatabase, checked as the backup checks
// it) packed as "Backup/database.zip" is, with the rows its backup.ini counted
// in the copy's snapshot: for the restore's tests and the soak's round trip.
#include <QMap>
#include <QString>

namespace qvws {

struct ArchiveMade {
    bool ok = false;
    QString error;
    QMap<QString, qint64> rows;  // the snapshot's rows per table (lower case)
};

ArchiveMade MakeDatabaseArchive(const QString& zipPath);

}  // namespace qvws
