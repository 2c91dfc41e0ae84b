/*
 * Works in two stages that share the entry list and one spool file. FileAdd resolves a path or
 * pattern and hands each file to addOneFile, which deflates it onto the end of the spool and
 * records its CRC, sizes and spool offset. WriteZip then goes through the list twice, first
 * copying the data behind local headers, then writing the central records that point back at them.
 * As CRC and sizes are known before a header is written, the archive is produced strictly front to
 * back.
 */
#include "maintenance/ClsZip.h"

#include "base/KvError.h"
#include "base/TempFiles.h"
#include "maintenance/ZipFormat.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <zlib.h>

namespace Maintenance {

using namespace Maintenance;

namespace {

constexpr qint64 kWriteChunk = 256 * 1024;

[[noreturn]] void fileError(const QString& what, const QString& path) {
    KorvaneFunctions::Raise(KorvaneFunctions::Err::FileAccess, what + QStringLiteral(" : ") + QDir::toNativeSeparators(path));
}

// A short count is treated like an outright failure: the offsets WriteZip computes assume that
// every byte went out.
void writeAll(QIODevice& out, const QByteArray& bytes, const QString& path) {
    if (out.write(bytes) != bytes.size()) fileError(QStringLiteral("Erreur d'écriture"), path);
}

// Deflates the file into the spool in pieces, as compress() at its default
// level would, without its 2-byte header and 4-byte trailer.
void deflateFile(QFile& in, QIODevice& spool, ClsZipFile& e, const std::function<void(qint64)>& progress) {
    z_stream z{};
    // Negative window bits make zlib emit a bare deflate stream, the form a zip entry holds; the
    // zip headers carry the CRC and sizes.
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        KorvaneFunctions::Raise(KorvaneFunctions::Err::Internal, QStringLiteral("zlib : initialisation impossible"));
    QByteArray input;
    QByteArray output(int(kWriteChunk), Qt::Uninitialized);
    uLong crc = crc32(0, nullptr, 0);
    qint64 read = 0, written = 0;
    int flush = Z_NO_FLUSH;
    // Both fileError and the progress callback can throw inside the loop, so the catch frees
    // zlib's internal state before passing the error on.
    try {
        do {
            input = in.read(kWriteChunk);
            if (input.isEmpty() && in.error() != QFile::NoError) fileError(QStringLiteral("Erreur de lecture"), in.fileName());
            read += input.size();
            if (progress) progress(input.size());
            // Tested on the running count rather than the size at opening, since the file may grow
            // while it is read.
            if (read > MaxSize) fileError(QStringLiteral("Fichier trop volumineux pour le Zip"), in.fileName());
            crc = crc32(crc, reinterpret_cast<const Bytef*>(input.constData()), uInt(input.size()));
            // The last piece must go in with Z_FINISH so that zlib closes the stream. A 600 KB
            // file is read as 256, 256 and 88 KB, the third one flagged; the test for empty input
            // ends the loop if the file shrank meanwhile.
            flush = in.atEnd() || input.isEmpty() ? Z_FINISH : Z_NO_FLUSH;
            z.next_in = reinterpret_cast<Bytef*>(input.data());
            z.avail_in = uInt(input.size());
            // A full output buffer may mean that more is pending for the same input. Draining goes
            // on until room is left, because the next read replaces the input buffer.
            do {
                z.next_out = reinterpret_cast<Bytef*>(output.data());
                z.avail_out = uInt(output.size());
                deflate(&z, flush);
                const qint64 n = output.size() - z.avail_out;
                if (spool.write(output.constData(), n) != n) fileError(QStringLiteral("Erreur d'écriture"), QStringLiteral("spool"));
                written += n;
            } while (z.avail_out == 0);
        } while (flush != Z_FINISH);
    } catch (...) {
        deflateEnd(&z);
        throw;
    }
    deflateEnd(&z);
    e.crc = quint32(crc);
    e.SizeUncompressed = read;
    e.SizeCompressed = written;
}

// The fields the local header and the central record share, from the flags
// to the extra-field length.
void putEntryFields(QByteArray& h, const ClsZipFile& e, const QByteArray& name) {
    // Flags 0 tell readers that no data descriptor follows the data: the CRC and sizes below are
    // already final.
    Put16(h, 0);
    Put16(h, e.method);
    Put16(h, e.dosTime);
    Put16(h, e.dosDate);
    Put32(h, e.crc);
    Put32(h, quint32(e.SizeCompressed));
    Put32(h, quint32(e.SizeUncompressed));
    Put16(h, quint32(name.size()));
    Put16(h, 0);
}

// 20 means format version 2.0, which deflate needs. The fixed part takes 30 bytes, so a 5-byte
// name gives a 35-byte header, and with 100 bytes of data the next entry starts 135 bytes further
// on.
QByteArray localHeader(const ClsZipFile& e, const QByteArray& name) {
    QByteArray h;
    Put32(h, LocalSignature);
    Put16(h, 20);
    putEntryFields(h, e, name);
    return h + name;
}

// The name must be the same bytes as in the local header, and localOffset is the position of that
// header counted from the start of the archive.
QByteArray centralRecord(const ClsZipFile& e, const QByteArray& name, const QByteArray& comment, qint64 localOffset) {
    QByteArray h;
    Put32(h, CentralSignature);
    Put16(h, 20);
    Put16(h, 20);
    putEntryFields(h, e, name);
    Put16(h, quint32(comment.size()));
    Put16(h, 0);
    Put16(h, 0x20);
    Put32(h, 0);
    Put32(h, quint32(localOffset));
    return h + name + comment;
}

// Takes the text between the brackets. For "!0-9", the scan starts after "!" and tests one range:
// "5" is found and so refused, "x" is not found and so accepted. A "-" with nothing after it is an
// ordinary character.
bool matchClass(QChar c, const QString& list) {
    bool negate = list.startsWith(QLatin1Char('!'));
    bool found = false;
    for (int i = negate ? 1 : 0; i < list.size(); ++i) {
        if (i + 2 < list.size() && list[i + 1] == QLatin1Char('-')) {
            if (c >= list[i] && c <= list[i + 2]) found = true;
            i += 2;
        } else if (c == list[i]) {
            found = true;
        }
    }
    return found != negate;
}

// Matches t from ti against p from pi, recursing only at a "*". For "ab.log" and "*.log", the rest
// ".log" is tried at positions 0 and 1, fails, then matches at 2.
bool likeFrom(const QString& t, int ti, const QString& p, int pi) {
    while (pi < p.size()) {
        const QChar pc = p[pi];
        if (pc == QLatin1Char('*')) {
            while (pi < p.size() && p[pi] == QLatin1Char('*')) ++pi;
            if (pi == p.size()) return true;
            for (int k = ti; k <= t.size(); ++k)
                if (likeFrom(t, k, p, pi)) return true;
            return false;
        }
        // Past this point each pattern element consumes exactly one character, so an exhausted
        // text cannot match.
        if (ti >= t.size()) return false;
        if (pc == QLatin1Char('?')) {
        } else if (pc == QLatin1Char('#')) {
            if (!t[ti].isDigit()) return false;
        } else if (pc == QLatin1Char('[')) {
            const int close = p.indexOf(QLatin1Char(']'), pi + 1);
            if (close < 0) return false;
            if (!matchClass(t[ti], p.mid(pi + 1, close - pi - 1))) return false;
            // Leaves pi on the "]" so that the common step below moves past the whole class.
            pi = close;
        } else if (pc != t[ti]) {
            return false;
        }
        ++ti;
        ++pi;
    }
    // The text must be used up too: "a" does not match "ab".
    return ti == t.size();
}

}  // namespace

ClsZip::ClsZip() = default;
ClsZip::~ClsZip() = default;

// Checks the lower bound only; the callers have already dealt with numbers above the count.
const ClsZipFile& ClsZip::entry(int n) const {
    if (n < 1) KorvaneFunctions::Raise(KorvaneFunctions::Err::OutOfRange, QStringLiteral("L'indice n'appartient pas à la sélection."));
    return m_entries.at(n - 1);
}

QString ClsZip::FileName(int n) const { return n > FileCount() ? QString() : entry(n).FileName; }
qint64 ClsZip::SizeCompressed(int n) const { return n > FileCount() ? 0 : entry(n).SizeCompressed; }
qint64 ClsZip::SizeUncompressed(int n) const { return n > FileCount() ? 0 : entry(n).SizeUncompressed; }

// The entry's data stay in the spool, so the offsets of the others remain valid. With three
// entries, deleting 2 turns 3 into 2: remove several from the highest number down.
bool ClsZip::FileDel(int n) {
    if (n < 1 || n > FileCount()) return false;
    m_entries.removeAt(n - 1);
    return true;
}

bool ClsZip::Like(const QString& text, const QString& pattern) { return likeFrom(text, 0, pattern, 0); }

QString ClsZip::StoredName(const QString& fullPath, int pathMode, const QString& currentFolder) {
    QString name;
    if (pathMode == 1) {
        // "C:/Data/a.txt" gives "Data\a.txt", and "/home/a.txt" gives "home\a.txt".
        const int slash = fullPath.indexOf(QLatin1Char('/'));
        name = slash < 0 ? fullPath : fullPath.mid(slash + 1);
    } else if (pathMode == 2) {
        QString cur = QDir::cleanPath(currentFolder);
        // Without the closing slash, the current folder "/data" would also claim
        // "/database/a.txt".
        if (!cur.endsWith(QLatin1Char('/'))) cur += QLatin1Char('/');
        name = fullPath.startsWith(cur, Qt::CaseInsensitive) ? fullPath.mid(cur.size()) : fullPath;
    } else {
        name = QFileInfo(fullPath).fileName();
    }
    return name.replace(QLatin1Char('/'), QLatin1Char('\\'));
}

int ClsZip::addOneFile(const QString& fullPath, int pathMode) {
    const QFileInfo info(fullPath);
    if (!info.isFile()) return 0;
    if (FileCount() >= MaxEntries) KorvaneFunctions::Raise(KorvaneFunctions::Err::Overflow, QStringLiteral("Trop de fichiers pour un Zip"));
    QFile in(fullPath);
    if (!in.open(QIODevice::ReadOnly)) fileError(QStringLiteral("Lecture impossible"), fullPath);
    if (!m_spool) {
        m_spool = std::make_unique<QTemporaryFile>(KorvaneFunctions::PrivateTempFolder() + QStringLiteral("zip-XXXXXX"));
        if (!m_spool->open()) fileError(QStringLiteral("Fichier temporaire impossible"), m_spool->fileTemplate());
    }
    ClsZipFile e;
    const QDateTime modified = info.lastModified();
    e.dosDate = DosDate(modified.date());
    e.dosTime = DosTime(modified.time());
    e.FileName = StoredName(fullPath, pathMode, QDir::currentPath());
    // New data go at the end of the spool. The seek is needed because WriteZip moves the position
    // when it reads. The entry joins the list only after deflating succeeds, so a failure leaves
    // at most spool bytes that no entry refers to.
    e.spoolOffset = m_spool->size();
    m_spool->seek(e.spoolOffset);
    if (in.size() > 0) deflateFile(in, *m_spool, e, Progress);
    else e.method = 0;
    m_entries.append(e);
    return 1;
}

int ClsZip::FileAdd(const QString& path, int pathMode, bool recurse) {
    // Makes the path absolute, with "/" separators and "." and ".." resolved, as StoredName
    // expects.
    const QString full = QDir::cleanPath(QDir::current().absoluteFilePath(path));
    const QFileInfo info(full);
    const QString folder = info.path();
    const QString last = info.fileName();
    const int dot = last.lastIndexOf(QLatin1Char('.'));
    const QString base = dot < 0 ? last : last.left(dot);
    const QString ext = dot < 0 ? QString() : last.mid(dot + 1);
    const QString pattern = base + QLatin1Char('.') + ext;
    int added = 0;
    // An existing file takes precedence over reading the name as a pattern. Only a "*" triggers
    // the folder listing; "?" or "#" count just alongside one.
    if (info.isFile()) {
        added += addOneFile(full, pathMode);
    } else if (base.contains(QLatin1Char('*')) || ext.contains(QLatin1Char('*'))) {
        const QStringList files =
            QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
        for (const QString& f : files) {
            if (Like(f, pattern)) added += addOneFile(folder + QLatin1Char('/') + f, pathMode);
            QCoreApplication::processEvents();
        }
    }
    if (recurse) {
        // Linked folders are not followed: a link back up would never end.
        const QStringList subs = QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks, QDir::Name);
        for (const QString& s : subs) {
            added += FileAdd(folder + QLatin1Char('/') + s + QLatin1Char('/') + pattern, pathMode, true);
            QCoreApplication::processEvents();
        }
    }
    return added;
}

// Names keep "\" in the list and are converted only on writing, so SlashNames may be set after
// files were added.
QString ClsZip::archiveName(const QString& name) const {
    return SlashNames ? QString(name).replace(QLatin1Char('\\'), QLatin1Char('/')) : name;
}

bool ClsZip::WriteZip(const QString& fileName, bool overwrite) {
    const QFileInfo existing(fileName);
    // exists() follows links and is false for a dangling one, hence the separate link test.
    if ((existing.exists() || existing.isSymLink()) && !overwrite) return false;
    // Until commit(), everything goes to a temporary file that is discarded on destruction, so any
    // raise below leaves the target as it was.
    QSaveFile out(fileName);
    if (!out.open(QIODevice::WriteOnly)) fileError(QStringLiteral("Création impossible"), fileName);
    qint64 offset = 0;
    QList<qint64> localOffsets;
    QByteArray buffer;
    for (const ClsZipFile& e : std::as_const(m_entries)) {
        localOffsets.append(offset);
        const QByteArray header = localHeader(e, NameToArchive(archiveName(e.FileName)));
        writeAll(out, header, fileName);
        offset += header.size();
        if (e.SizeCompressed > 0) {
            m_spool->seek(e.spoolOffset);
            for (qint64 left = e.SizeCompressed; left > 0;) {
                buffer = m_spool->read(qMin(left, kWriteChunk));
                // Without this, a spool that yields nothing would keep the loop running forever,
                // as left would not shrink.
                if (buffer.isEmpty()) fileError(QStringLiteral("Erreur de lecture"), m_spool->fileName());
                writeAll(out, buffer, fileName);
                left -= buffer.size();
                if (Progress) Progress(buffer.size());
            }
            offset += e.SizeCompressed;
        }
        // Keeps the recorded offsets within MaxSize before the central directory narrows them to
        // 32 bits.
        if (offset > MaxSize) fileError(QStringLiteral("Zip trop volumineux"), fileName);
        // Pending events run here in mid-write; their handlers must not add or delete entries, as
        // the loop is iterating over the list.
        QCoreApplication::processEvents();
    }
    const qint64 centralStart = offset;
    for (int i = 0; i < m_entries.size(); ++i) {
        const ClsZipFile& e = m_entries[i];
        const QByteArray record = centralRecord(e, NameToArchive(archiveName(e.FileName)), CommentToArchive(e.Comment), localOffsets[i]);
        writeAll(out, record, fileName);
        offset += record.size();
        QCoreApplication::processEvents();
    }
    const QByteArray comment = CommentToArchive(m_comment);
    QByteArray end;
    Put32(end, EndSignature);
    // Two disk numbers, both 0 for a one-disk archive, then the entry count twice: on this disk
    // and in total.
    Put16(end, 0);
    Put16(end, 0);
    Put16(end, quint32(m_entries.size()));
    Put16(end, quint32(m_entries.size()));
    Put32(end, quint32(offset - centralStart));
    Put32(end, quint32(centralStart));
    Put16(end, quint32(comment.size()));
    writeAll(out, end + comment, fileName);
    // offset does not yet include the end record, so it is added here; the test still comes before
    // the commit.
    if (offset + end.size() + comment.size() > MaxSize) fileError(QStringLiteral("Zip trop volumineux"), fileName);
    if (!out.commit()) fileError(QStringLiteral("Écriture impossible"), fileName);
    return true;
}

}  // namespace Maintenance
