#pragma once
// A database archive of the connected site, as the backup makes
// "Backup/database.zip": the engine's consistent copy taken while
// workstations keep writing (mariadb-dump --single-transaction, pg_dump -Fc
// on an exported snapshot, SQLite's VACUUM INTO) and its "backup.ini", whose
// [Rows] are counted in the very snapshot the copy was taken from.
//
// It stands in for Maintenance::MakeArchive('B', …) in the restore's tests
// and the round trip of the soak; once the backup writes this archive
// itself, they call that instead.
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
