#include "maintenance/Restore.h"

#include "base/AppState.h"
#include "base/ErrorHandler.h"
#include "base/HttpGet.h"
#include "base/Services.h"
#include "base/Status.h"
#include "data/Connection.h"
#include "data/DateTexts.h"
#include "data/Dialect.h"
#include "data/SiteSettings.h"
#include "data/SqlRunner.h"
#include "maintenance/Backup.h"
#include "maintenance/ClsUnzip.h"
#include "maintenance/DatabaseRestore.h"

#include <QDir>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QScopeGuard>
#include <QStorageInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/file.h>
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

QString RestoreArchivePath() { return KorvaneFunctions::DataPath + QStringLiteral("restore.zip"); }

namespace {

bool lstatOf(const QString& path, struct stat& st) { return ::lstat(QFile::encodeName(path).constData(), &st) == 0; }

std::function<void()>& beforeRestoreStep() {
    static std::function<void()> hook;
    return hook;
}

}  // namespace

void RestoreStep() {
    if (beforeRestoreStep()) beforeRestoreStep()();
}

namespace {

void restoreStep() { RestoreStep(); }

bool pathExists(const QString& path) {
    struct stat st {};
    return lstatOf(path, st);
}

bool renamed(const QString& from, const QString& to) {
    restoreStep();
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// The folder's entries on the disk (the renames in it), not only in memory.
void syncFolder(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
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

// A path that stays below the folder it is relative to.
bool staysInside(const QString& relative) {
    if (relative.isEmpty()) return false;
    for (const QString& part : relative.split(QLatin1Char('/')))
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String("..")) return false;
    return true;
}

// A restore has a folder of its own in its destination (the same disk), from
// before anything is extracted until it is over:
//   verrou      locked by the process doing the restore while it runs
//   fichiers/   the archive's files, extracted
//   journal     the swap's plan, on the disk before the first file takes its
//               place; renamed "annulation" while the swap is being undone,
//               "termine" once every file is in its place
//   remplaces/  the files they replace, named by their rank in the plan
// Stopped before its journal was written, a restore has replaced nothing and
// is undone; stopped after, it is completed from wherever it was, or undone
// when a restored file is missing or cannot take its place.
const QString kRestoreFolderPattern = QStringLiteral(".restauration-*");

QString journalIn(const QString& work) { return work + QStringLiteral("/journal"); }
QString undoingIn(const QString& work) { return work + QStringLiteral("/annulation"); }
QString doneIn(const QString& work) { return work + QStringLiteral("/termine"); }
QString stagingIn(const QString& work) { return work + QStringLiteral("/fichiers"); }
QString asideIn(const QString& work) { return work + QStringLiteral("/remplaces"); }

// The lock of a restore's folder: the kernel lets it go when its process
// ends, however it ends, and another process's start leaves the folder alone
// meanwhile.
class RestoreLock {
public:
    explicit RestoreLock(const QString& work)
        : m_fd(::open(QFile::encodeName(work + QStringLiteral("/verrou")).constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600)) {}
    ~RestoreLock() {
        if (m_fd >= 0) ::close(m_fd);
    }
    RestoreLock(const RestoreLock&) = delete;
    RestoreLock& operator=(const RestoreLock&) = delete;
    bool take() { return m_fd >= 0 && ::flock(m_fd, LOCK_EX | LOCK_NB) == 0; }

private:
    int m_fd;
};

// The restore's folder emptied and removed, the journal after the files: a
// stop meanwhile leaves a folder read as before.
void removeRestoreFolder(const QString& work) {
    QDir(asideIn(work)).removeRecursively();
    QDir(stagingIn(work)).removeRecursively();
    for (const QString& f : {journalIn(work), undoingIn(work), doneIn(work), work + QStringLiteral("/verrou")}) QFile::remove(f);
    QDir().rmdir(work);
}

// A swap as its journal holds it: the files (relative to the destination) in
// the order they take their places, whether each replaces one, the folders
// it makes (parents first), and whether it is being undone.
struct Swap {
    Swap(QString destination, QString own) : folder(std::move(destination)), work(std::move(own)) {}

    QString folder;
    QString work;
    QStringList files;
    QList<bool> replaces;
    QStringList madeFolders;
    bool undoing = false;

    QString staged(qsizetype i) const { return stagingIn(work) + QLatin1Char('/') + files[i]; }
    QString target(qsizetype i) const { return folder + QLatin1Char('/') + files[i]; }
    QString aside(qsizetype i) const { return asideIn(work) + QLatin1Char('/') + QString::number(i); }
};

// Written whole to a new file renamed over the journal's name, on the disk
// before the swap goes on.
bool writeJournal(const Swap& s) {
    QJsonArray files;
    for (qsizetype i = 0; i < s.files.size(); ++i)
        files.append(QJsonObject{{QStringLiteral("nom"), s.files[i]}, {QStringLiteral("remplace"), s.replaces[i]}});
    const QJsonObject journal{{QStringLiteral("fichiers"), files}, {QStringLiteral("dossiers"), QJsonArray::fromStringList(s.madeFolders)}};
    restoreStep();
    QSaveFile f(journalIn(s.work));
    f.setDirectWriteFallback(false);
    if (!f.open(QIODevice::WriteOnly) || f.write(QJsonDocument(journal).toJson(QJsonDocument::Compact)) < 0 || !f.commit()) return false;
    syncFolder(s.work);
    return true;
}

enum class JournalRead { Missing, Unreadable, Read };

JournalRead readJournal(Swap& s) {
    s.undoing = pathExists(undoingIn(s.work));
    QFile f(s.undoing ? undoingIn(s.work) : journalIn(s.work));
    if (!s.undoing && !pathExists(f.fileName())) return JournalRead::Missing;
    if (!f.open(QIODevice::ReadOnly)) return JournalRead::Unreadable;
    QJsonParseError error{};
    const QJsonObject journal = QJsonDocument::fromJson(f.readAll(), &error).object();
    if (error.error != QJsonParseError::NoError) return JournalRead::Unreadable;
    for (const QJsonValue entry : journal.value(QStringLiteral("fichiers")).toArray()) {
        const QString name = entry[QStringLiteral("nom")].toString();
        if (!staysInside(name)) return JournalRead::Unreadable;
        s.files << name;
        s.replaces << entry[QStringLiteral("remplace")].toBool();
    }
    for (const QJsonValue entry : journal.value(QStringLiteral("dossiers")).toArray()) {
        if (!staysInside(entry.toString())) return JournalRead::Unreadable;
        s.madeFolders << entry.toString();
    }
    return JournalRead::Read;
}

// The plan of the swap, from the files extracted (on the disk, their folders
// too, before the journal names them). Every place is checked first: nothing
// is written when one is taken. A restored file keeps the rights of the one
// it replaces (a database server's files, for one).
bool planSwap(Swap& s) {
    const QDir staging(stagingIn(s.work));
    QStringList folders{staging.path()};
    for (QDirIterator it(staging.path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories); it.hasNext();) {
        s.files << staging.relativeFilePath(it.next());
        folders << it.fileInfo().path();
    }
    s.files.sort();
    folders.removeDuplicates();
    for (const QString& f : std::as_const(folders)) syncFolder(f);
    for (const QString& f : std::as_const(s.files))
        if (!placeIsFree(s.folder, f)) return false;
    for (qsizetype i = 0; i < s.files.size(); ++i) {
        struct stat st {};
        s.replaces << lstatOf(s.target(i), st);
        if (s.replaces.last() && S_ISREG(st.st_mode)) ::chmod(QFile::encodeName(s.staged(i)).constData(), st.st_mode & 07777);
        const QStringList parts = s.files[i].split(QLatin1Char('/'));
        QString parent;
        for (qsizetype p = 0; p + 1 < parts.size(); ++p) {
            parent += (p ? QStringLiteral("/") : QString()) + parts[p];
            if (!s.madeFolders.contains(parent) && !pathExists(s.folder + QLatin1Char('/') + parent)) s.madeFolders << parent;
        }
    }
    return true;
}

// Every restored file not in its place yet takes it, the one there set aside
// first; from wherever a stopped swap was. A place taken meanwhile by a
// folder, or reached through a link, stops it.
bool moveIn(const Swap& s) {
    for (qsizetype i = 0; i < s.files.size(); ++i) {
        if (!pathExists(s.staged(i))) continue;
        if (!placeIsFree(s.folder, s.files[i])) return false;
        if (Maintenance::ClsUnzip::MakeFolders(s.folder, s.files[i].section(QLatin1Char('/'), 0, -2)) != Maintenance::ClsUnzip::FolderWalk::Ok)
            return false;
        if (pathExists(s.target(i)) && !pathExists(s.aside(i)) && !renamed(s.target(i), s.aside(i))) return false;
        if (!renamed(s.staged(i), s.target(i))) return false;
    }
    return true;
}

// Every file set aside goes back to its place and every restored file that
// replaced none is removed, the folders the swap made too.
bool putBack(const Swap& s) {
    bool ok = true;
    for (qsizetype i = s.files.size(); i-- > 0;) {
        if (pathExists(s.aside(i))) {
            ok = renamed(s.aside(i), s.target(i)) && ok;
        } else if (!s.replaces[i] && !pathExists(s.staged(i)) && pathExists(s.target(i))) {
            restoreStep();
            ok = ::unlink(QFile::encodeName(s.target(i)).constData()) == 0 && ok;
        }
    }
    for (auto f = s.madeFolders.crbegin(); f != s.madeFolders.crend(); ++f) QDir().rmdir(s.folder + QLatin1Char('/') + *f);
    return ok;
}

enum class SwapEnd { Completed, Undone, Stuck };

// A swap whose journal is on the disk taken to its end: completed while every
// restored file is extracted or in its place and can take it, else undone.
// Stuck when neither can be done: the next start tries again.
SwapEnd endSwap(Swap& s) {
    if (!s.undoing) {
        bool whole = true;
        for (qsizetype i = 0; whole && i < s.files.size(); ++i)
            whole = pathExists(s.staged(i)) ? placeIsFree(s.folder, s.files[i]) : pathExists(s.target(i));
        if (whole && moveIn(s)) {
            // Every rename on the disk before the journal says they are done.
            QStringList folders{asideIn(s.work)};
            for (qsizetype i = 0; i < s.files.size(); ++i) folders << QFileInfo(s.target(i)).path();
            folders.removeDuplicates();
            for (const QString& f : std::as_const(folders)) syncFolder(f);
            renamed(journalIn(s.work), doneIn(s.work));
            return SwapEnd::Completed;
        }
        // Undone from here on, even if stopped again.
        if (!renamed(journalIn(s.work), undoingIn(s.work))) return SwapEnd::Stuck;
        syncFolder(s.work);
        s.undoing = true;
    }
    return putBack(s) ? SwapEnd::Undone : SwapEnd::Stuck;
}

}  // namespace

bool SwapFilesIn(const QString& folder, const std::function<bool(const QString& staging)>& fill, const std::function<bool()>& beforeSwap) {
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder)) return false;
    QTemporaryDir made(folder + QStringLiteral("/.restauration-XXXXXX"));
    if (!made.isValid()) return false;
    made.setAutoRemove(false);
    Swap s{folder, made.path()};
    RestoreLock lock(s.work);
    bool stuck = false;
    const auto remove = qScopeGuard([&] {
        if (!stuck) removeRestoreFolder(s.work);
    });
    if (!lock.take() || !QDir().mkdir(stagingIn(s.work)) || !QDir().mkdir(asideIn(s.work))) return false;
    if (!fill(stagingIn(s.work))) return false;
    // The running program's lock and logs stay as they are: an archive that
    // holds those of the run that made it would let a second instance start
    // and lose the log lines written since.
    const QDir staged(stagingIn(s.work));
    for (const QString& f : staged.entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (Maintenance::IsRunFile(folder, f) && !QFile::remove(staged.filePath(f))) return false;
    if (!planSwap(s)) return false;
    if (beforeSwap && !beforeSwap()) return false;
    if (!writeJournal(s)) return false;
    const SwapEnd end = endSwap(s);
    stuck = end == SwapEnd::Stuck;
    return end == SwapEnd::Completed;
}

namespace {

// The archive extracted into the restore's folder, then swapped in.
bool restoreInto(Maintenance::ClsUnzip& unzip, const QString& folder, bool usePaths) {
    return SwapFilesIn(folder, [&](const QString& staging) {
        // Any entry not extracted (the reader goes on past one) fails the whole.
        bool missed = false;
        unzip.ZipError = [&missed](int, const QString&) { missed = true; };
        return unzip.ExtractAllFiles(staging, usePaths, true) && !missed;
    });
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

bool ExtractRestore(const QString& kind, const QString& archive, const QString& databaseFolder, QString* why, const RestoreProgress& progress) {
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
    // A server's copy is extracted into the data folder before it is loaded.
    const bool base = kind == QLatin1String("Base");
    const KorvaneData::Dialect* dialect = KorvaneData::DialectForType(KorvaneData::DBType);
    const bool embedded = !dialect || dialect->isLocalFile();
    reason = RestoreSizeRefusal(QFileInfo(archive).size(), expanded, freeBytes(base && embedded && !databaseFolder.isEmpty() ? databaseFolder : dataFolder));
    if (!reason.isEmpty()) return false;
    if (base) {
        // Each entry is checked as it is extracted, with its progress shown: no reading through beforehand.
        unzip.ZipClose();
        return RestoreDatabase(archive, databaseFolder, &reason, progress);
    }
    if (!unzip.CheckAllFiles()) return false;
    return restoreInto(unzip, dataFolder, true);
}

InterruptedRestores FinishInterruptedRestores(const QString& folder) {
    InterruptedRestores done;
    const QString root = QDir::cleanPath(folder);
    for (const QString& name : QDir(root).entryList({kRestoreFolderPattern}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks)) {
        Swap s{root, root + QLatin1Char('/') + name};
        RestoreLock lock(s.work);
        if (!lock.take()) continue;  // a restore running in another process
        SwapEnd end = SwapEnd::Completed;
        if (!pathExists(doneIn(s.work))) {
            switch (readJournal(s)) {
            case JournalRead::Missing: {
                // Stopped before its swap: nothing was replaced. A folder
                // with nothing extracted yet, or left by a finished restore,
                // only goes.
                const bool begun = pathExists(stagingIn(s.work)) && !QDir(stagingIn(s.work)).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
                removeRestoreFolder(s.work);
                if (begun) done.undone << s.work;
                continue;
            }
            case JournalRead::Unreadable: end = SwapEnd::Stuck; break;
            case JournalRead::Read: end = endSwap(s); break;
            }
        }
        if (end == SwapEnd::Stuck) {
            done.stuck << s.work;
            continue;
        }
        removeRestoreFolder(s.work);
        (end == SwapEnd::Completed ? done.completed : done.undone) << s.work;
    }
    return done;
}

std::pair<QString, qint32> RestoreRecovery::FinishInterruptedRestores() {
    using namespace KorvaneFunctions;
    QStringList folders{QDir::cleanPath(DataPath)};
    // The embedded database's folder, once the connection is chosen.
    const KorvaneData::Dialect* dialect = KorvaneData::DialectForType(KorvaneData::DBType);
    if (dialect && dialect->isLocalFile() && !KorvaneData::DBServer.isEmpty()) {
        const QString databaseFolder = QFileInfo(KorvaneData::DBServer).absolutePath();
        if (QFileInfo(databaseFolder).canonicalFilePath() != QFileInfo(folders.first()).canonicalFilePath()) folders << databaseFolder;
    }
    QStringList texts;
    qint32 icon = IconOK;
    const auto tell = [&](const QStringList& works, const QString& text, qint32 itsIcon) {
        for (const QString& work : works) LogFile(AppExeName, text + QStringLiteral(" : ") + work, true, true);
        if (works.isEmpty() || texts.contains(text)) return;
        texts << text;
        if (itsIcon != IconOK) icon = itsIcon;
    };
    for (const QString& folder : std::as_const(folders)) {
        const InterruptedRestores done = Maintenance::FinishInterruptedRestores(folder);
        tell(done.completed, QStringLiteral("La restauration interrompue a été terminée"), IconOK);
        tell(done.undone, QStringLiteral("La restauration interrompue a été annulée"), IconError2);
        tell(done.stuck, QStringLiteral("La restauration interrompue n'a pu être ni terminée ni annulée"), IconError2);
    }
    if (texts.isEmpty()) return {QString(), IconBlank};
    return {texts.join(QStringLiteral(" ; ")), icon};
}

void BeforeRestoreStep(std::function<void()> hook) { beforeRestoreStep() = std::move(hook); }

}  // namespace Maintenance
