#pragma once
// The restore of the site's database from a database archive
// ("Backup/database.zip", downloaded as "restore.zip"):
//
//   MariaDB/MySQL  "database.sql", the server's own dump, loaded by the
//                  client program (mariadb) into a new database;
//   PostgreSQL     "database.pgdump", pg_dump's custom format, loaded by
//                  pg_restore into a new database;
//   SQLite         the database file (an older archive may hold its
//                  write-ahead log beside it), extracted beside the site's.
//
// and "backup.ini" (section [Backup]: Engine, Schema, Database, Made; section
// [Rows]: each table's rows in the snapshot). A server archive without it is
// the copy of a server's files, which no server can take back: refused. An
// SQLite archive without it (older ones) is restored from its one database.
//
// Whole or nothing: the copy is loaded beside the site and checked (its
// tables and columns those of a fresh database of its version, its rows those
// of backup.ini); an older MariaDB site's copy is then brought to the
// program's schema by the upgrade chain and checked against a fresh database
// again. Only then does it take the site's place in one step (MariaDB:
// one RENAME TABLE of every table; PostgreSQL: the two databases renamed in
// one transaction; SQLite: the files swapped under a journal, while the file
// is locked against every other process). Refused, with the site untouched,
// while another workstation is connected to the site: they are named.
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>

namespace Maintenance {

// What a database archive says of itself (its backup.ini).
struct DatabaseArchiveInfo {
    QString engine;  // "mariadb", "postgresql" or "sqlite"
    int schema = 0;
    QString database;
    QString made;                // yyyymmddhhnnss
    QMap<QString, qint64> rows;  // table (lower case) -> rows in the snapshot
};
// The description in the file (Windows-1252 INI); the engine empty when the
// file has no section [Backup].
DatabaseArchiveInfo ReadBackupIni(const QString& path);

// The archive's word for a connection kind ("mysql" -> "mariadb", "psql" ->
// "postgresql", "sqlite" and "msaccess" -> "sqlite"), and the engine as the
// user reads it.
QString EngineOfType(const QString& dbType);
QString EngineLabel(const QString& engine);

// A workstation connected to the site, as the engine knows it.
struct ConnectedWorkstation {
    QString host;     // host name or address (and port) as the server saw it; this machine for a local file
    QString user;     // the database account, or the system user of a local process
    QString program;  // the client program where the engine knows it
};
QString DescribeWorkstation(const ConnectedWorkstation& w);
// The other connections to the connected site: MariaDB's process list,
// PostgreSQL's pg_stat_activity (this program's own connections left out),
// and for an SQLite file the other processes that hold it or its shared
// memory locked (an open connection holds them).
QList<ConnectedWorkstation> OtherWorkstations();
QList<ConnectedWorkstation> ProcessesHolding(const QString& sqliteFile);

// The steps of a restore as they go: the step's text, what is done of it and
// its total (bytes, or tables; 0: unknown). Answering false stops the restore
// where stopping leaves the site as it was (never once the swap has begun).
using RestoreProgress = std::function<bool(const QString& step, qint64 done, qint64 total)>;

// Restores the archive over the site's database: the server site connected,
// or the SQLite file connected (without a connection, the archive's database
// file in databaseFolder). The program's own connection is closed for the
// swap and opened again after it. False with why (French) when refused or
// failed: the site is then as it was.
bool RestoreDatabase(const QString& archive, const QString& databaseFolder, QString* why,
                     const RestoreProgress& progress = {});

}  // namespace Maintenance
