#include "maintenance/Restore.h"

#include "base/AppState.h"
#include "base/HttpGet.h"
#include "base/Services.h"
#include "data/Connection.h"
#include "data/DateTexts.h"
#include "data/SiteSettings.h"
#include "data/SqlRunner.h"
#include "maintenance/Backup.h"
#include "maintenance/ClsUnzip.h"

#include <QDir>
#include <QDirIterator>
#include <QScopeGuard>
#include <QStorageInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

namespace Maintenance {

QString RestoreListAddress() {
    return KorvaneData::GetWSURL(QStringLiteral("restore/")) + QStringLiteral("?idpc=") + KorvaneFunctions::GetMachineID() +
           QStringLiteral("&version=") + QString::number(KorvaneFunctions::ProgramRelease);
}

QString KindText(const QString& letter) {
    if (letter == QLatin1String("B")) return QStringLiteral("Base");
    if (letter == QLatin1String("S")) return QStringLiteral("Param");
    if (letter == QLatin1String("P")) return QStringLiteral("Impr.");
    return QStringLiteral("?");
}

QString VersionText(const QString& version) { return version.left(1) + QLatin1Char('.') + version.mid(1); }

QList<RestoreRow> ParseRestoreList(const QString& reply) {
    QList<RestoreRow> rows;
    QString text = reply;
    text.remove(QLatin1Char('\n'));
    for (const QString& line : text.split(QLatin1Char('\r'), Qt::SkipEmptyParts)) {
        const QStringList f = line.split(QLatin1Char('|'));
        if (f.size() != 7) continue;
        rows.append({f[0], KindText(f[1]), KorvaneData::StrToFormat(f[2], QStringLiteral("dd/mm/yy Hh:Nn")), VersionText(f[3]), f[4],
                     f[5]});
    }
    return rows;
}

QList<qint64> ConnectionsToEnd(const QList<std::pair<qint64, QVariant>>& processList) {
    QList<qint64> ids;
    for (const auto& [id, info] : processList)
        if (!info.isNull() && info.toString() != QLatin1String("SHOW PROCESSLIST")) ids << id;
    return ids;
}

QString RestoreArchivePath() { return KorvaneFunctions::DataPath + QStringLiteral("restore.zip"); }

namespace {

bool lstatOf(const QString& path, struct stat& st) { return ::lstat(QFile::encodeName(path).constData(), &st) == 0; }

bool renamed(const QString& from, const QString& to) {
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// Whether a restored file can take its place in the destination: every folder
// on the way is a real folder (or is missing), never a link, and the place
// itself is no folder.
bool placeIsFree(const QString& folder, const QString& relative) {
    QString path = folder;
    const QStringList parts = relative.split(QLatin1Char('/'));
    for (qsizetype i = 0; i < parts.size(); ++i) {
        path += QLatin1Char('/') + parts[i];
        struct stat st {};
        if (!lstatOf(path, st)) return true;
        const bool last = i == parts.size() - 1;
        if (last ? S_ISDIR(st.st_mode) : !S_ISDIR(st.st_mode)) return false;
    }
    return true;
}

// The files extracted into staging take their places in folder together:
// each one it replaces is set aside until all are in, and all are put back
// when one cannot be. Nothing is written before every place has been checked.
bool swapIn(const QString& staging, const QString& folder, const QString& aside) {
    QStringList files;
    for (QDirIterator it(staging, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories); it.hasNext();)
        files << QDir(staging).relativeFilePath(it.next());
    for (const QString& f : files)
        if (!placeIsFree(folder, f)) return false;

    struct Done {
        QString target;
        QString old;  // where the replaced file waits; empty when there was none
    };
    QList<Done> done;
    QStringList madeFolders;
    bool ok = true;
    for (qsizetype i = 0; ok && i < files.size(); ++i) {
        const QString target = folder + QLatin1Char('/') + files[i];
        ok = Maintenance::ClsUnzip::MakeFolders(folder, files[i].section(QLatin1Char('/'), 0, -2), &madeFolders) ==
             Maintenance::ClsUnzip::FolderWalk::Ok;
        if (!ok) break;
        struct stat st {};
        Done d{target, {}};
        if (lstatOf(target, st)) {
            // The file keeps the rights of the one it replaces (a database
            // server's files, for one).
            if (S_ISREG(st.st_mode)) ::chmod(QFile::encodeName(staging + QLatin1Char('/') + files[i]).constData(), st.st_mode & 07777);
            d.old = aside + QLatin1Char('/') + QString::number(i);
            if (!renamed(target, d.old)) {
                ok = false;
                break;
            }
        }
        done << d;
        ok = renamed(staging + QLatin1Char('/') + files[i], target);
    }
    if (ok) return true;
    for (auto d = done.crbegin(); d != done.crend(); ++d) {
        QFile::remove(d->target);
        if (!d->old.isEmpty()) renamed(d->old, d->target);
    }
    for (auto f = madeFolders.crbegin(); f != madeFolders.crend(); ++f) QDir().rmdir(*f);
    return false;
}

// The archive extracted into a folder of its own inside the destination (the
// same disk, and no other rights than the restore needs), then swapped in.
bool restoreInto(Maintenance::ClsUnzip& unzip, const QString& folder, bool usePaths) {
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder)) return false;
    QTemporaryDir staging(folder + QStringLiteral("/.restauration-XXXXXX"));
    QTemporaryDir aside(folder + QStringLiteral("/.remplaces-XXXXXX"));
    if (!staging.isValid() || !aside.isValid()) return false;
    // Any entry not extracted (the reader goes on past one) fails the whole.
    bool missed = false;
    unzip.ZipError = [&missed](int, const QString&) { missed = true; };
    if (!unzip.ExtractAllFiles(staging.path(), usePaths, true) || missed) return false;
    // The running program's lock and logs stay as they are: an archive that
    // holds those of the run that made it would let a second instance start
    // and lose the log lines written since.
    const QDir staged(staging.path());
    for (const QString& f : staged.entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (Maintenance::IsRunFile(folder, f) && !QFile::remove(staged.filePath(f))) return false;
    return swapIn(staging.path(), folder, aside.path());
}

// The free bytes of the disk that holds folder (or, while it does not exist
// yet, its nearest existing parent); -1 when unknown.
qint64 freeBytes(QString folder) {
    while (!QFileInfo(folder).isDir()) {
        const QString parent = QFileInfo(folder).path();
        if (parent == folder) return -1;
        folder = parent;
    }
    const QStorageInfo disk(folder);
    return disk.isValid() ? disk.bytesAvailable() : -1;
}

// The folders of the data folder a backup of that kind holds: a settings
// restore writes settings files only, a printer one the print models only.
QStringList restoredFolders(const QString& kind) {
    if (kind == QLatin1String("Param")) return {QStringLiteral("Korvane"), QStringLiteral("Settings")};
    if (kind == QLatin1String("Impr.")) return {QStringLiteral("Printer")};
    return {};
}

// Whether an entry lies outside the folders a restore of that kind writes.
bool outsideItsFolders(const QString& kind, const QString& entry) {
    QString name = QString(entry).replace(QLatin1Char('\\'), QLatin1Char('/'));
    const bool folder = name.endsWith(QLatin1Char('/'));
    if (folder) name.chop(1);
    const QString top = name.section(QLatin1Char('/'), 0, 0);
    // A file directly in the data folder belongs to none of them.
    if (!folder && !name.contains(QLatin1Char('/'))) return true;
    // The post-code base is no setting: a settings backup leaves it out.
    if (name.compare(QLatin1String("Korvane/cpfr.dat"), Qt::CaseInsensitive) == 0) return true;
    for (const QString& f : restoredFolders(kind))
        if (top.compare(f, Qt::CaseInsensitive) == 0) return false;
    return true;
}

}  // namespace

QString RestoreSizeRefusal(qint64 archiveBytes, qint64 expandedBytes, qint64 freeBytes) {
    if (freeBytes >= 0 && expandedBytes > freeBytes)
        return QStringLiteral("La sauvegarde occupe %1 Mo une fois décompressée, le disque n'a que %2 Mo de libres")
            .arg((expandedBytes + 1048575) / 1048576)
            .arg(freeBytes / 1048576);
    if (expandedBytes > RestoreRatioFloor && expandedBytes / qMax<qint64>(archiveBytes, 1) > RestoreMaxRatio)
        return QStringLiteral("La sauvegarde est anormale : %1 Mo une fois décompressée pour une archive de %2 Ko")
            .arg((expandedBytes + 1048575) / 1048576)
            .arg((archiveBytes + 1023) / 1024);
    return QString();
}

bool ExtractRestore(const QString& kind, const QString& archive, const QString& databaseFolder, QString* why) {
    QString reason;
    const auto tell = qScopeGuard([&] {
        if (why) *why = reason;
    });
    Maintenance::ClsUnzip unzip;
    if (!unzip.ZipOpen(archive)) return false;
    const QString dataFolder = QDir::cleanPath(KorvaneFunctions::DataPath);
    // Before a byte is inflated: the sizes the archive declares. No entry can
    // give more than its declared size (the reader stops there, and an entry
    // whose content has another size fails its check), so they bound what
    // is written.
    qint64 expanded = 0;
    for (int n = 1; n <= unzip.FileCount(); ++n) {
        expanded += qMax<qint64>(unzip.FileUncompressedSize(n), 0);
        if (kind != QLatin1String("Base") && outsideItsFolders(kind, unzip.FileName(n))) {
            reason = QStringLiteral("La sauvegarde contient un fichier qui n'est pas de ce type : %1").arg(unzip.FileName(n));
            return false;
        }
    }
    reason = RestoreSizeRefusal(QFileInfo(archive).size(), expanded, freeBytes(kind == QLatin1String("Base") ? databaseFolder : dataFolder));
    if (!reason.isEmpty()) return false;
    if (!unzip.CheckAllFiles()) return false;
    if (kind != QLatin1String("Base")) return restoreInto(unzip, dataFolder, true);

    if (KorvaneData::DBType == QLatin1String("mysql")) {
        KorvaneData::Execute(QStringLiteral("FLUSH TABLES"));
        QList<std::pair<qint64, QVariant>> threads;
        KorvaneData::RecordSet rs = KorvaneData::OpenReq(QStringLiteral("SHOW PROCESSLIST"));
        for (; rs.IsOpen() && !rs.Eof(); rs.MoveNext()) threads.append({rs.Field(QStringLiteral("Id")).toLongLong(), rs.Field(QStringLiteral("Info"))});
        KorvaneData::CloseRs(rs);
        for (qint64 id : ConnectionsToEnd(threads)) KorvaneData::Execute(QStringLiteral("KILL ") + QString::number(id));
    }
    KorvaneFunctions::DataServices* data = KorvaneFunctions::services::data.get();
    if (data) data->Disconnect();
    // The connection comes back whatever the extraction gave.
    const auto reconnect = qScopeGuard([data] {
        if (data) data->Connect();
    });
    QString folder = databaseFolder;
    while (folder.endsWith(QLatin1Char('/')) && folder.size() > 1) folder.chop(1);
    return restoreInto(unzip, folder, false);
}

}  // namespace Maintenance
