#pragma once
// The site database's consistent copy for the database archive, made the way
// each engine makes one while workstations go on writing: MariaDB/MySQL's own
// logical dump in one snapshot ("database.sql"), PostgreSQL's pg_dump in its
// custom format ("database.pgdump"), the embedded database's online copy
// (named as its file). Beside it "backup.ini": the engine, the schema version,
// the database, the moment, and each table's row count in the copy's snapshot.
//
// The client tools run with an argument vector; the password reaches them in
// their environment, never on a command line.
#include "base/KvError.h"

#include <QIODevice>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

namespace Maintenance {

// The step under way and the bytes done of total (0: not known). False stops
// the work: the user's cancel, or the system ending the program.
using CopyProgress = std::function<bool(const QString& step, qint64 done, qint64 total)>;

// A copy that could not be made or is not whole: the French text says why.
class CopyFailure : public KorvaneFunctions::KvError {
public:
    explicit CopyFailure(const QString& text) : KvError(0, text) {}
};
// The work was stopped through CopyProgress; what it made is gone.
struct CopyStopped {};

inline const QString BackupIniName = QStringLiteral("backup.ini");

// What a database archive holds of the open site, for the user:
// « quiverton » (MariaDB, serveur 127.0.0.1) or « site.db » (fichier local).
QString CopiedDatabaseDescription();

// Writes the open site database's copy and backup.ini into `folder` (one that
// exists, of ours alone) and gives their paths. Raises CopyFailure when the
// engine's tool is missing or fails, or the copy lacks a table.
QStringList CopyDatabase(const QString& folder, const CopyProgress& progress);

// Checks a copy and its backup.ini, both in `folder`: every table of the
// backup.ini is in the copy with its row count (a dump read through to its
// end). Empty when whole, else why.
QString CheckDatabaseCopy(const QString& folder, const CopyProgress& progress);

// What a MariaDB/MySQL dump holds: its tables, each one's rows, and whether
// it was written to its end.
struct DumpContents {
    QSet<QString> tables;
    QMap<QString, qint64> rows;
    bool complete = false;
};
DumpContents ReadMariaDbDump(QIODevice& dump);

// The path of the first of these programs installed, else "".
QString ClientTool(const QStringList& names);

}  // namespace Maintenance
