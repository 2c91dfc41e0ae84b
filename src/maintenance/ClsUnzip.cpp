/*
 * Reads a zip archive through its central directory and extracts or checks its entries with zlib.
 * ZipOpen finds the end record and loads the directory into m_entries, which the getters and
 * extract() then use, so it must come first. extract() decides where an entry may be written and
 * readEntry() alone reads its data, so checking and extracting judge content by the same test.
 * Findings about entries go to the ZipError callback, while some file errors raise instead. Names
 * are held with backslashes and turned to "/" for the disk.
 */
#include "maintenance/ClsUnzip.h"

#include "base/KvError.h"
#include "maintenance/ZipFormat.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QTemporaryFile>
#include <cmath>
#include <zlib.h>

#include <sys/stat.h>
#include <unistd.h>

namespace Maintenance {

using namespace Maintenance;

namespace {

// The step of both the backward search in ZipOpen and the reading in readEntry, so neither holds a
// large archive in memory.
constexpr qint64 kReadChunk = 256 * 1024;
constexpr quint16 kDataDescriptorFlag = 0x0008;

// Takes both separators: "a\b.txt" gives "b.txt". Without one the index is -1, and mid(0) returns
// the whole name.
QString lastComponent(const QString& path) {
    const int cut = qMax(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    return path.mid(cut + 1);
}

// Reads exactly n bytes at pos; empty when the file has fewer.
QByteArray readAt(QFile& f, qint64 pos, qint64 n) {
    // A short read comes back empty rather than partial, so a non-empty result can be read at
    // fixed offsets without further tests. Asking for 0 bytes is also empty, which is why the
    // reading of an entry's name compares sizes instead.
    if (pos < 0 || n < 0 || !f.seek(pos)) return {};
    QByteArray b = f.read(n);
    return b.size() == n ? b : QByteArray();
}

// The names that an entry's path uses as folders ("a/b/c.txt": "a", "a/b").
QSet<QString> foldersOf(const QStringList& paths) {
    QSet<QString> folders;
    // A "/" ends one folder prefix; what follows the last one is the file itself and is not
    // inserted. A path starting with "/" adds nothing because `cut` is 0 at once.
    for (const QString& path : paths)
        for (qsizetype cut = path.indexOf(QLatin1Char('/')); cut > 0; cut = path.indexOf(QLatin1Char('/'), cut + 1))
            folders.insert(path.left(cut));
    return folders;
}

mode_t newFileMode() {
    // The mask can only be read by setting it, so the old one is put back at once. A mask of 022
    // gives 0644, the mode an ordinary new file would get.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

// Goes down one level at a time: "a/b" under "/r" tests "/r/a", then "/r/a/b". It stops at the
// first level that fails, and the folders made before that stay, listed in `made` when given.
// `root` itself is not tested, and an empty `relative` gives Ok.
ClsUnzip::FolderWalk ClsUnzip::MakeFolders(const QString& root, const QString& relative, QStringList* made) {
    QString path = root;
    for (const QString& part : relative.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        path += QLatin1Char('/') + part;
        const QByteArray p = QFile::encodeName(path);
        struct stat st {};
        // lstat looks at the name itself, so a link to a folder is NotAFolder here; stat would
        // follow it and let an entry be written outside `root`.
        if (::lstat(p.constData(), &st) == 0) {
            if (!S_ISDIR(st.st_mode)) return FolderWalk::NotAFolder;
        } else if (::mkdir(p.constData(), 0777) != 0) {
            return FolderWalk::CannotMake;
        } else if (made) {
            made->append(path);
        }
    }
    return FolderWalk::Ok;
}

ClsUnzip::~ClsUnzip() {
    // Releasing the object closes the archive; a failure then has nobody to go to.
    try {
        ZipClose();
    } catch (...) {
        // A Status callback that throws interrupts ZipClose before its last line, so the position
        // is cleared here as well.
        m_endPosition = 0;
    }
}

void ClsUnzip::status(const QString& text) {
    if (Status) Status(text);
}

void ClsUnzip::error(int number, const QString& message) {
    if (ZipError) ZipError(number, message);
}

// Also serves as the test that zlib is there: extract() gives up when the text is empty.
QString ClsUnzip::ZLibVersion() {
    const char* v = zlibVersion();
    if (!v || !*v) {
        error(1, QStringLiteral("La librairie Zlib n'est pas installée"));
        return {};
    }
    return QString::fromLatin1(v);
}

// Tells the status only if a file was open, so ZipOpen can call this first for a new object too.
// The entries stay in memory; the position at 0 is what records that no archive is open.
void ClsUnzip::ZipClose() {
    if (m_file.isOpen()) {
        m_file.close();
        status(QStringLiteral("Zip fermé"));
    }
    m_endPosition = 0;
}

// Finds the end record from the back of the file, takes the place of the central directory from
// it, then reads the records one after the other into m_entries. The local headers are left to
// readEntry(). Events are processed on the way, so callbacks and other code of the program can run
// during the call.
bool ClsUnzip::ZipOpen(const QString& path) {
    status(QStringLiteral("Ouverture du Zip (") + lastComponent(path) + QLatin1Char(')'));
    ZipClose();
    m_path = path;
    // A missing file is reported as error 10 with a false result, while one that exists but cannot
    // be opened raises.
    if (!QFileInfo(path).isFile()) {
        error(10, QStringLiteral("Le fichier ") + path + QStringLiteral(" n'existe pas"));
        return false;
    }
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::ReadOnly))
        KorvaneFunctions::Raise(KorvaneFunctions::Err::FileAccess, QStringLiteral("Lecture impossible : ") + path);
    QCoreApplication::processEvents();

    // The last end-record signature with a whole record after it, searched
    // backwards in pieces.
    const qint64 length = m_file.size();
    qint64 found = -1;
    // Pieces overlap by 3 bytes so that a signature across a boundary is found. With 600000 bytes
    // the first piece starts at 337856; the second covers 75712 up to 337859, so a signature at
    // 337855 is read whole.
    for (qint64 end = length; end > 0 && found < 0;) {
        const qint64 start = qMax<qint64>(0, end - kReadChunk);
        const QByteArray piece = readAt(m_file, start, qMin(length, end + 3) - start);
        for (qint64 i = piece.size() - 4; i >= 0 && found < 0; --i) {
            // The full fixed record must fit behind the signature. The same four bytes too near
            // the end, for instance inside the archive's comment, are passed over and the search
            // goes on.
            if (Get32(piece.constData() + i) == EndSignature && start + i + EndRecordSize <= length) found = start + i;
        }
        end = start;
        QCoreApplication::processEvents();
    }
    if (found < 0) {
        m_endPosition = 0;
        error(2, QStringLiteral("Le fichier ") + path + QStringLiteral(" n'est pas un fichier Zip"));
        return false;
    }
    // Kept as offset plus one, so that 0 can mean "none" even for an empty archive, whose end
    // record is at offset 0.
    m_endPosition = found + 1;
    status(QStringLiteral("Zip ouvert (") + lastComponent(path) + QLatin1Char(')'));
    if (ZLibVersion().isEmpty()) return true;

    const QByteArray end = readAt(m_file, found, EndRecordSize);
    const char* p = end.constData();
    const bool sameDisk = Get16(p + 4) == Get16(p + 6);
    m_total = qint16(Get16(p + 10));
    m_centralOffset = Get32(p + 16);
    const qint64 commentLength = Get16(p + 20);
    m_comment = CommentFromArchive(readAt(m_file, found + EndRecordSize, qMin(commentLength, length - found - EndRecordSize)));

    // m_total is a signed 16-bit number and can be negative, which must not become the size of the
    // list.
    int count = qMax(0, m_total);
    m_entries = QList<Entry>(count);
    qint64 pos = m_centralOffset;
    // One central record at pos; pos moves past it. False for a bad signature.
    auto readCentral = [&](Entry& e) {
        const QByteArray r = readAt(m_file, pos, CentralRecordSize);
        // A directory cut short by the end of the file raises, unlike a wrong signature, which
        // only leaves its slot blank.
        if (r.isEmpty()) KorvaneFunctions::Raise(KorvaneFunctions::Err::FileAccess, QStringLiteral("Répertoire du Zip illisible : ") + path);
        const char* c = r.constData();
        if (Get32(c) != CentralSignature) {
            // The variable lengths of a record without its signature cannot be relied on, so only
            // the fixed part is skipped.
            pos += CentralRecordSize;
            return false;
        }
        const qint64 nameLength = Get16(c + 28), extraLength = Get16(c + 30), commentLen = Get16(c + 32);
        e.method = quint16(Get16(c + 10));
        e.dosTime = quint16(Get16(c + 12));
        e.dosDate = quint16(Get16(c + 14));
        e.crc = Get32(c + 16);
        e.compressed = Get32(c + 20);
        e.uncompressed = Get32(c + 24);
        e.localOffset = Get32(c + 42);
        // Made on Unix (3) with the mode of a symbolic link.
        e.link = Get16(c + 4) >> 8 == 3 && (Get32(c + 38) >> 16 & S_IFMT) == S_IFLNK;
        const QByteArray name = readAt(m_file, pos + CentralRecordSize, nameLength);
        if (name.size() != nameLength) KorvaneFunctions::Raise(KorvaneFunctions::Err::FileAccess, QStringLiteral("Répertoire du Zip illisible : ") + path);
        e.name = NameFromArchive(name).replace(QLatin1Char('/'), QLatin1Char('\\'));
        // The name, extra field and comment follow the fixed part, and their lengths differ from
        // record to record. Leaving one out would put the next read in the middle of a record.
        pos += CentralRecordSize + nameLength + extraLength + commentLen;
        return true;
    };
    // Entries of size 0, such as folders, take no slot: the next record moves up and the count
    // drops. With sizes 5, 0 and 7, slot 1 gets the first; at slot 2 the count falls to 2 and the
    // third record is stored there. If the last record is the empty one, the count falls below
    // slotNo and the loop stops before reading past the directory.
    for (int slotNo = 1; slotNo <= count; ++slotNo) {
        Entry e;
        bool ok = readCentral(e);
        while (ok && e.uncompressed == 0 && slotNo <= count) {
            --count;
            QCoreApplication::processEvents();
            if (slotNo > count) break;
            e = Entry();
            ok = readCentral(e);
        }
        if (slotNo > count) break;
        if (ok && e.uncompressed > 0) {
            e.present = true;
            m_entries[slotNo - 1] = e;
        }
        QCoreApplication::processEvents();
    }
    // False when the directory is on another disk than the end record, as in a split archive;
    // extract() then refuses to work.
    m_diskOk = sameDisk;
    m_count = count;
    return true;
}

// Entries count from 1. Index 0, a slot left blank and the numbers freed by dropped empty entries
// give nullptr; beyond m_total it raises. With 3 records of which one was empty, 3 gives nullptr
// and 4 raises.
const ClsUnzip::Entry* ClsUnzip::slot(int n) const {
    if (m_total < 0 || n < 0 || n > m_total)
        KorvaneFunctions::Raise(KorvaneFunctions::Err::OutOfRange, QStringLiteral("L'indice n'appartient pas à la sélection."));
    if (n == 0 || n > m_count || !m_entries[n - 1].present) return nullptr;
    return &m_entries[n - 1];
}

// As in the getters below, an index without an entry gives a blank value instead of an error.
QString ClsUnzip::FileName(int n) const {
    const Entry* e = slot(n);
    return e ? e->name : QString();
}
qint64 ClsUnzip::FileCompressedSize(int n) const {
    const Entry* e = slot(n);
    return e ? e->compressed : 0;
}
qint64 ClsUnzip::FileUncompressedSize(int n) const {
    const Entry* e = slot(n);
    return e ? e->uncompressed : 0;
}
QDateTime ClsUnzip::FileDateAndTime(int n) const {
    const Entry* e = slot(n);
    return e ? FromDos(e->dosDate, e->dosTime) : QDateTime();
}

QString ClsUnzip::FileList(const QString& separator) const {
    QStringList names;
    // A blank slot adds an empty name, so that positions in the list still match the entry
    // numbers.
    for (int i = 0; i < m_count; ++i) {
        names << m_entries[i].name;
        if (i % 50 == 49) QCoreApplication::processEvents();
    }
    return names.join(separator);
}

// Returns the reason, shown to the user, or an empty text when the name is accepted. It needs the
// name as stored, before ":" is replaced, or a drive could no longer be seen.
QString ClsUnzip::RefusedName(const QString& name) {
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
    if (name.startsWith(QLatin1Char('\\')) || name.startsWith(QLatin1Char('/'))) return QStringLiteral("chemin absolu");
    if (drive.match(name).hasMatch()) return QStringLiteral("lecteur");
    // Compares whole parts, cut at either separator: "a\..\b" is refused, "a..b" is a plain name.
    for (const QString& part : name.split(QRegularExpression(QStringLiteral("[\\\\/]"))))
        if (part == QLatin1String("..")) return QStringLiteral("\"..\"");
    if (name.contains(QChar(0))) return QStringLiteral("caractère nul");
    return {};
}

// Streams one entry through zlib into `out`, or nowhere when it is null, and returns true only if
// size and CRC both match. `badMethod` tells the caller that the error was already reported, so
// that it does not add a checksum error.
bool ClsUnzip::readEntry(const Entry& e, QIODevice* out, bool& badMethod) {
    badMethod = false;
    const QByteArray local = readAt(m_file, e.localOffset, LocalHeaderSize);
    if (local.isEmpty() || Get32(local.constData()) != LocalSignature) return false;
    const char* h = local.constData();
    const quint16 flags = quint16(Get16(h + 6));
    // The lengths are taken from the local header, not from the central record: the two extra
    // fields may differ, and the data starts right after the local one.
    const qint64 nameLength = Get16(h + 26), extraLength = Get16(h + 28);
    // Sizes and CRC written after the data are in the central record only.
    const bool trailing = flags & kDataDescriptorFlag;
    const quint32 expected = trailing ? e.crc : Get32(h + 14);
    const qint64 compressed = trailing ? e.compressed : qint64(Get32(h + 18));
    if (e.method != 0 && e.method != 8) {
        badMethod = true;
        const QString localName = NameFromArchive(readAt(m_file, e.localOffset + LocalHeaderSize, nameLength));
        error(4, QStringLiteral("La méthode de compression pour ") + localName + QStringLiteral(" n'est pas supportée"));
        return false;
    }
    if (!m_file.seek(e.localOffset + LocalHeaderSize + nameLength + extraLength)) return false;

    z_stream z{};
    // The negative window size asks for raw deflate data, as a zip holds it, without zlib's own
    // header and trailer.
    if (e.method == 8 && inflateInit2(&z, -MAX_WBITS) != Z_OK) return false;
    uLong crc = crc32(0, nullptr, 0);
    qint64 produced = 0;
    bool ok = true;
    QByteArray output(int(kReadChunk), Qt::Uninitialized);
    // Only the first U bytes are the content, whatever follows.
    auto take = [&](const char* data, qint64 n) {
        // Cuts the data at the recorded size: with 8 of 10 bytes produced, a block of 5 adds only
        // 2. An entry that inflates to more than it claims cannot fill the disk.
        n = qMin(n, e.uncompressed - produced);
        if (n <= 0) return;
        crc = crc32(crc, reinterpret_cast<const Bytef*>(data), uInt(n));
        produced += n;
        if (out && out->write(data, n) != n) KorvaneFunctions::Raise(KorvaneFunctions::Err::FileAccess, QStringLiteral("Erreur d'écriture"));
    };
    try {
        bool ended = false;
        // Ends when the input is used up, the deflate stream is over or the recorded size is
        // reached, whichever comes first. Input that runs out early is a failure.
        for (qint64 left = compressed; left > 0 && ok && !ended && produced < e.uncompressed;) {
            QByteArray input = m_file.read(qMin(left, kReadChunk));
            if (input.isEmpty()) {
                ok = false;
                break;
            }
            left -= input.size();
            // Asked before the piece just read is used, so `produced` does not include it yet. An
            // answer of false ends the entry as failed.
            if (BytesDone && !BytesDone(produced, e.uncompressed)) {
                ok = false;
                break;
            }
            if (e.method == 0) {
                take(input.constData(), input.size());
                continue;
            }
            z.next_in = reinterpret_cast<Bytef*>(input.data());
            z.avail_in = uInt(input.size());
            // One piece of input can fill the output several times: a full buffer (avail_out 0)
            // means zlib may hold more, so it is called again even without input. Z_BUF_ERROR with
            // room left means it needs the next piece.
            do {
                z.next_out = reinterpret_cast<Bytef*>(output.data());
                z.avail_out = uInt(output.size());
                const int r = inflate(&z, Z_NO_FLUSH);
                take(output.constData(), output.size() - z.avail_out);
                if (r == Z_STREAM_END) ended = true;
                else if (r != Z_OK && r != Z_BUF_ERROR) ok = false;
                else if (r == Z_BUF_ERROR && z.avail_out != 0) break;
            } while (ok && !ended && (z.avail_in > 0 || z.avail_out == 0) && produced < e.uncompressed);
        }
    } catch (...) {
        // A failing write or a throwing callback would otherwise leave zlib's state allocated.
        if (e.method == 8) inflateEnd(&z);
        throw;
    }
    if (e.method == 8) inflateEnd(&z);
    QCoreApplication::processEvents();
    // The size is compared too, as the stream may end early without an error from zlib.
    return ok && produced == e.uncompressed && quint32(crc) == expected;
}

// `n` counts from 1: extract() takes 0 as the whole archive.
bool ClsUnzip::ExtractSingleFile(int n, const QString& folder, bool usePaths, bool overwrite) {
    return extract(n, folder, usePaths, overwrite, false);
}

bool ClsUnzip::ExtractAllFiles(const QString& folder, bool usePaths, bool overwrite) {
    return extract(0, folder, usePaths, overwrite, false);
}

// Goes through the same loop without a folder and without writing anything; MakeArchive relies on
// it before replacing a backup.
bool ClsUnzip::CheckAllFiles() { return extract(0, QString(), true, true, true); }

// Settles for the wanted entries whether the name may be used, where it goes and what is already
// there, then writes or only checks. `only` is an entry number, or 0 for the whole archive.
bool ClsUnzip::extract(int only, const QString& folderIn, bool usePaths, bool overwrite, bool checkOnly) {
    if (ZLibVersion().isEmpty()) return false;
    status(QStringLiteral("Début d'extraction"));
    if (!ZipIsOpen()) {
        error(3, QStringLiteral("Il n'y a pas de fichier Zip ouvert"));
        return false;
    }
    QString folder = QDir::cleanPath(folderIn);
    if (!checkOnly && !QFileInfo(folder).isDir() && !QDir().mkpath(folder)) {
        error(13, QStringLiteral("Impossible de créer le répertoire ") + folderIn);
        return false;
    }
    if (!m_diskOk) {
        status(QStringLiteral("Extraction terminée"));
        return false;
    }
    // A ":" becomes "_" and, without paths, only the last part is kept: "a\b:c.txt" gives
    // "a\b_c.txt" or "b_c.txt".
    const auto placeOf = [usePaths](const Entry& e) {
        QString name = e.name;
        name.replace(QLatin1Char(':'), QLatin1Char('_'));
        if (!usePaths) name = lastComponent(name);
        return name;
    };
    // A name that another entry uses as a folder: the two cannot both be written.
    QStringList places;
    // Collected before anything is written, so the outcome does not depend on the order of the
    // entries. With "a" and "a/b.txt" in the archive, "a" is refused and "a/b.txt" is written.
    for (int i = 1; i <= m_count; ++i)
        if (m_entries[i - 1].present) places << placeOf(m_entries[i - 1]).replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QSet<QString> usedAsFolders = foldersOf(places);
    const mode_t defaultMode = newFileMode();
    bool result = true;
    for (int i = 1; i <= m_count; ++i) {
        const Entry& e = m_entries[i - 1];
        const bool wanted = e.present && (only == 0 || only == i);
        if (wanted) {
            const QString name = placeOf(e);
            // Tests the stored name and not `name`: an entry with ".." is refused even if dropping
            // its folders would have hidden it.
            const QString refused = RefusedName(e.name);
            QString relative = name;
            relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
            const QString target = folder + QLatin1Char('/') + relative;
            const QString shown = folderIn + QLatin1Char('\\') + name;
            if (!refused.isEmpty()) {
                error(14, QStringLiteral("Le nom ") + e.name + QStringLiteral(" sort du dossier de destination (") + refused +
                              QLatin1Char(')'));
                result = false;
            } else if (e.link) {
                error(14, QStringLiteral("Le nom ") + e.name + QStringLiteral(" est un lien symbolique"));
                result = false;
            } else if (usedAsFolders.contains(relative)) {
                error(14, QStringLiteral("Le nom ") + e.name + QStringLiteral(" est à la fois un fichier et un dossier de l'archive"));
                result = false;
            } else if (checkOnly) {
                bool badMethod = false;
                // Bad data ends the check at once, whereas the refusals above only mark the result
                // and let the loop go on.
                if (!readEntry(e, nullptr, badMethod)) {
                    if (!badMethod) error(5, QStringLiteral("Erreur de checksum dans ") + name);
                    return false;
                }
            } else {
                status(QStringLiteral("Extraction ...\\") + name);
                // Links inside the destination are never followed: a folder
                // that is one refuses the entry, a file that is one is replaced.
                const QString parent = relative.section(QLatin1Char('/'), 0, -2);
                const FolderWalk walk = MakeFolders(folder, parent);
                // A folder the system will not create raises and ends the extraction. A link or a
                // file in a folder's place concerns this entry alone and is refused below.
                if (walk == FolderWalk::CannotMake)
                    KorvaneFunctions::Raise(KorvaneFunctions::Err::PathNotFound, QStringLiteral("Impossible de créer le répertoire ") + folder + QLatin1Char('/') + parent);
                const bool placed = walk == FolderWalk::Ok;
                struct stat existing {};
                // lstat again, so that a link at the target is seen as itself; the rename then
                // replaces the link and leaves the file it points to untouched.
                const bool exists = placed && ::lstat(QFile::encodeName(target).constData(), &existing) == 0;
                if (!placed) {
                    error(14, QStringLiteral("Le nom ") + e.name + QStringLiteral(" sort du dossier de destination"));
                    result = false;
                } else if (exists && !overwrite) {
                    error(11, QStringLiteral("Le fichier ") + shown + QStringLiteral(" existe déjà"));
                } else if (exists && S_ISDIR(existing.st_mode)) {
                    error(12, QStringLiteral("Ne peut pas supprimer le fichier ") + shown);
                } else {
                    // Written beside the target under a new name, renamed over
                    // it only once whole and checked.
                    QTemporaryFile out(QFileInfo(target).path() + QStringLiteral("/.qvunzip-XXXXXX"));
                    if (!out.open()) {
                        error(12, QStringLiteral("Ne peut pas supprimer le fichier ") + shown);
                    } else {
                        bool badMethod = false;
                        if (readEntry(e, &out, badMethod)) {
                            // QTemporaryFile creates its file readable by the owner alone, so the
                            // mode is set explicitly: a regular file being replaced passes on its
                            // permissions, anything else gets the default.
                            const mode_t mode = exists && S_ISREG(existing.st_mode) ? existing.st_mode & 07777 : defaultMode;
                            // The order matters: the content is flushed, given its mode and forced
                            // to disk before the rename makes it visible. A failing step skips the
                            // rest, and the temporary file is then deleted with its object.
                            if (!out.flush() || ::fchmod(out.handle(), mode) != 0 || ::fsync(out.handle()) != 0 ||
                                ::rename(QFile::encodeName(out.fileName()).constData(), QFile::encodeName(target).constData()) != 0)
                                error(12, QStringLiteral("Ne peut pas supprimer le fichier ") + shown);
                            else
                                out.setAutoRemove(false);
                        } else if (!badMethod) {
                            error(5, QStringLiteral("Erreur de checksum dans ") + shown);
                        }
                    }
                }
            }
        }
        if (e.present && only == 0) {
            bool cancel = false;
            // A percentage of the entry number over the archive's total: entry 1 of 4 gives 25.
            if (Progress) Progress(int(std::lround(double(i) / double(qMax(1, m_total)) * 100.0)), cancel);
            // Files already extracted stay in place after a cancel.
            if (cancel) return false;
        } else if (only != 0 && Progress) {
            bool ignored = false;
            Progress(100, ignored);
        }
        QCoreApplication::processEvents();
    }
    if (!checkOnly) status(QStringLiteral("Extraction terminée"));
    return result;
}

}  // namespace Maintenance
