#pragma once
// The zip reader: opens an archive, lists its entries and extracts one or all
// of them into a folder.
//
// What it refuses, whatever the archive says: a name that is absolute, that
// starts with a drive, or that climbs out with "..", a symbolic link, a name
// that another entry uses as a folder, and any target reached through a link
// already in the destination folder (ZipError 14): links there are never
// followed, a file that is one is replaced by the entry. An entry is written
// under a temporary name and takes its own only once its CRC-32 has passed,
// so a damaged entry never replaces a good file. Entries are read and
// inflated in pieces: a large file never sits whole in memory.
#include <QDateTime>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace Maintenance {

class ClsUnzip {
public:
    // The three events, delivered synchronously; any may be left empty.
    std::function<void(int percent, bool& cancel)> Progress;
    std::function<void(const QString& text)> Status;
    std::function<void(int number, const QString& message)> ZipError;
    // An entry's bytes inflated so far and its size, told as it is read; false
    // stops it (the entry then fails and writes nothing).
    std::function<bool(qint64 done, qint64 size)> BytesDone;

    ClsUnzip() = default;
    ~ClsUnzip();
    ClsUnzip(const ClsUnzip&) = delete;
    ClsUnzip& operator=(const ClsUnzip&) = delete;

    // Closes any open archive and opens this one; true when an end record was found.
    bool ZipOpen(const QString& path);
    void ZipClose();
    bool ExtractSingleFile(int n, const QString& folder, bool usePaths, bool overwrite);
    bool ExtractAllFiles(const QString& folder, bool usePaths, bool overwrite);
    // Reads every entry through and checks its name and CRC-32, writing
    // nothing: true when extraction would write every one of them.
    bool CheckAllFiles();
    bool ZipIsOpen() const { return m_endPosition > 0; }
    QString ZipComment() const { return m_comment; }
    int FileCount() const { return m_count; }
    QString FileList(const QString& separator) const;
    // Numbers 0 to the end record's count; 0 and those above FileCount give
    // "", 0 and no date; any other fails.
    QString FileName(int n) const;
    qint64 FileCompressedSize(int n) const;
    qint64 FileUncompressedSize(int n) const;
    QDateTime FileDateAndTime(int n) const;
    QString ZLibVersion();

    // Why a stored name may not be extracted ("" when it may): absolute, drive, "..".
    static QString RefusedName(const QString& name);

    // The folders of a "/"-separated relative path below root, made where
    // missing (each one made added to made). Stops at the first that is a
    // link or no folder: nothing is ever made through one.
    enum class FolderWalk { Ok, NotAFolder, CannotMake };
    static FolderWalk MakeFolders(const QString& root, const QString& relative, QStringList* made = nullptr);

private:
    struct Entry {
        QString name;
        qint64 compressed = 0;
        qint64 uncompressed = 0;
        quint16 dosDate = 0;
        quint16 dosTime = 0;
        quint16 method = 0;
        quint32 crc = 0;
        qint64 localOffset = 0;
        bool present = false;
        bool link = false;  // a symbolic link, as Unix archivers store one
    };
    const Entry* slot(int n) const;
    bool extract(int only, const QString& folder, bool usePaths, bool overwrite, bool checkOnly);
    // Inflates (or copies) the entry into out (null: nowhere); true when the
    // content has its size and CRC-32. Raises ZipError 4 itself.
    bool readEntry(const Entry& e, QIODevice* out, bool& badMethod);
    void status(const QString& text);
    void error(int number, const QString& message);

    QFile m_file;
    QString m_path;
    qint64 m_endPosition = 0;  // 1-based; 0: no archive open
    QString m_comment;
    QList<Entry> m_entries;
    int m_total = -1;  // the end record's count; -1 before any directory was read
    int m_count = 0;
    qint64 m_centralOffset = 0;
    bool m_diskOk = true;  // the two disk numbers agree: one-disk archive
};

}  // namespace Maintenance
