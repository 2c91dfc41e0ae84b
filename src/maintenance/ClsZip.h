#pragma once
// The zip writer: collects files into a list of entries and writes the
// archive (local headers, central directory, end record), every entry
// deflated by zlib at its default level.
//
//   ClsZip zip;
//   zip.FileAdd(folder + "/*.*", 0, false);
//   zip.WriteZip(data + "Backup/database.zip", false);
//
// Entry names use "\" as the separator whatever the platform. The compressed
// data of the entries wait in a spool file, not in memory, so that a large
// database file goes through in pieces. The archive is written under a
// temporary name and takes its own name only once complete: a crash leaves
// no truncated archive behind under that name. An empty file is stored
// (method 0, no data): a deflated entry without any data byte is refused by
// unzip.
#include <QList>
#include <QString>
#include <QTemporaryFile>
#include <functional>
#include <memory>

namespace Maintenance {

// One entry: its name and comment before conversion, DOS date and time, CRC
// and sizes, and where its compressed data lie in the spool.
struct ClsZipFile {
    QString FileName;
    QString Comment;
    quint16 dosDate = 0;
    quint16 dosTime = 0;
    quint16 method = 8;
    quint32 crc = 0;
    qint64 SizeCompressed = 0;
    qint64 SizeUncompressed = 0;
    qint64 spoolOffset = 0;
};

class ClsZip {
public:
    ClsZip();
    ~ClsZip();
    ClsZip(const ClsZip&) = delete;
    ClsZip& operator=(const ClsZip&) = delete;

    // Told the bytes just handled: read from a file being added, or written
    // to the archive. It may raise to stop the work; nothing is left half-made.
    std::function<void(qint64 bytes)> Progress;

    // Office packages name their parts with "/": written so when set.
    bool SlashNames = false;

    int FileCount() const { return int(m_entries.size()); }
    QString Comment() const { return m_comment; }
    void SetComment(const QString& comment) { m_comment = comment; }
    // "" and 0 above the count; a number below 1 fails.
    QString FileName(int n) const;
    qint64 SizeCompressed(int n) const;
    qint64 SizeUncompressed(int n) const;
    // Removes entry n (later ones move down); false when there is none.
    bool FileDel(int n);
    // Adds every file the path names: an existing file, or a pattern with "*"
    // in its name or extension ("*.*", "*.log"); with recurse, the same name or
    // pattern in every subfolder at any depth, a folder's files before those
    // of its subfolders. Path mode 1: the name without everything up to its
    // first "/"; 2: relative to the current folder when below it, else the
    // whole path; any other: the file name alone. Gives the count added.
    int FileAdd(const QString& path, int pathMode, bool recurse);
    // Writes the archive; false when the file exists and overwrite is false.
    bool WriteZip(const QString& fileName, bool overwrite);

    // The stored name a path mode gives a full path ("/" separators), as "\" text.
    static QString StoredName(const QString& fullPath, int pathMode, const QString& currentFolder);
    // The case-sensitive wildcard match of the listings: "*" any run, "?" one
    // character, "#" one digit, "[abc]" / "[!abc]" / "[a-z]" one of a list.
    static bool Like(const QString& text, const QString& pattern);

private:
    int addOneFile(const QString& fullPath, int pathMode);
    QString archiveName(const QString& name) const;
    const ClsZipFile& entry(int n) const;

    QList<ClsZipFile> m_entries;
    QString m_comment;
    std::unique_ptr<QTemporaryFile> m_spool;
};

}  // namespace Maintenance
