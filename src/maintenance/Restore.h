#pragma once
// The restore of a backup the maker's service holds for this workstation:
// its list ("restore/"), the download, and the extraction by kind. Nothing is
// replaced before the whole archive has been read through, every entry has
// passed its CRC-32 and name checks and every file has been extracted.
#include "base/Services.h"
#include "maintenance/DatabaseRestore.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace Maintenance {

// One row of the restore list.
struct RestoreRow {
    QString id;
    QString kind;     // "Base", "Param", "Impr." or "?"
    QString when;     // "dd/mm/yy Hh:Nn"
    QString version;  // 29031 shows 2.9031
    QString comment;
    QString address;  // where the archive is downloaded from
};

// The list request's address.
QString RestoreListAddress();
// The rows of a reply: line feeds dropped, lines cut at carriage returns,
// each line of exactly seven "|"-separated fields one row.
QList<RestoreRow> ParseRestoreList(const QString& reply);
QString KindText(const QString& letter);
QString VersionText(const QString& version);

// The local copy of a downloaded archive: DataPath + "restore.zip".
QString RestoreArchivePath();

// Extracts the archive for the row's kind: "Base" restores the site's
// database (RestoreDatabase, DatabaseRestore.h), "Param" and "Impr." go into
// the shared data folder with their paths. The entries are extracted into a
// new folder of their own first, then take their places together once a
// journal of the swap is on the disk (stopped meanwhile:
// FinishInterruptedRestores); a link already in the destination is never
// followed (a file that is one is replaced, a folder that is one fails the
// restore). False when the archive does not pass its checks or a file cannot
// take its place: then every file is as it was (or, should putting one back
// fail, left to the next start). Refused before anything is read through or
// written: an archive whose files take more room than the destination's disk
// has free, or that expands absurdly (RestoreSizeRefusal), and a "Param" or
// "Impr." archive holding any file but those of its folders (Korvane/ and
// Settings/, Printer/); why then tells the user what was refused.
bool ExtractRestore(const QString& kind, const QString& archive, const QString& databaseFolder, QString* why = nullptr,
                    const RestoreProgress& progress = {});

// The files fill puts in the staging folder it is given take their places in
// folder, as one swap under a journal (see ExtractRestore). beforeSwap runs
// once every file is staged and every place checked, right before the
// journal is written: false there, as false from fill, leaves folder as it was.
bool SwapFilesIn(const QString& folder, const std::function<bool(const QString& staging)>& fill,
                 const std::function<bool()>& beforeSwap = {});

// The restores a crash or a power cut stopped part-way in folder, each a
// folder of its own there (".restauration-…"): one whose swap had begun
// (every file extracted, its journal written) is completed, or undone when
// a restored file is missing or cannot take its place; one stopped before is
// undone; one that can be neither stays for the next start. A restore that
// another running process is doing is left alone. Their folders.
struct InterruptedRestores {
    QStringList completed, undone, stuck;
};
InterruptedRestores FinishInterruptedRestores(const QString& folder);

// The start-up's hand-over (KorvaneFunctions::RestoreServices): the restores
// stopped in the data folder and, once the connection is chosen, in the
// embedded database's folder, finished and written to the log.
class RestoreRecovery final : public KorvaneFunctions::RestoreServices {
public:
    std::pair<QString, qint32> FinishInterruptedRestores() override;
};

// Runs before each step of a restore (a database's load, check and swap; a
// swap's journal, each rename, its end): where a test stops the restore
// part-way. RestoreStep runs it.
void BeforeRestoreStep(std::function<void()> hook);
void RestoreStep();

// An archive expands by RestoreMaxRatio at most, beyond RestoreRatioFloor bytes
// (a backup's files, even a database's mostly empty pages, stay far below).
constexpr qint64 RestoreMaxRatio = 200;
constexpr qint64 RestoreRatioFloor = 64LL * 1024 * 1024;
// Why an archive of archiveBytes whose files take expandedBytes is not
// restored on a disk with freeBytes free (-1: unknown); "" when it may be.
QString RestoreSizeRefusal(qint64 archiveBytes, qint64 expandedBytes, qint64 freeBytes);

}  // namespace Maintenance
