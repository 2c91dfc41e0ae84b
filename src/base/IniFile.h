#pragma once
// INI files as the Windows profile-string functions read and write them:
// sections and keys compared without case, the first occurrence wins, values
// cut at 254 characters, blanks around section names (inside the brackets),
// keys and values dropped, no escaping.
// The files are Windows-1252 with CR LF line ends (LF alone is read too). A
// file a text editor saved with a byte-order mark is read in its encoding
// (UTF-8, UTF-16 either way round) and written back in it; a UTF-32 one, or
// one whose bytes are not of the encoding its mark names, is refused.
// Writing changes one line or adds one, and leaves every other byte as it was.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace KorvaneFunctions {

struct IniEntry {
    QString key;
    QString value;
};

class IniFile {
public:
    // The longest value a read returns (a 255-character buffer with its NUL).
    static constexpr int MaxValueLength = 254;

    // Loads the file; a missing or unreadable file reads as empty.
    explicit IniFile(const QString& path);

    const QString& path() const { return m_path; }
    bool exists() const { return m_exists; }
    // Why the file cannot be read, in French (its encoding named); empty when
    // it can. A refused file reads as empty and is never written back.
    const QString& refusal() const { return m_refusal; }

    // The value of the first `key` in the first section named `section`, cut
    // at MaxValueLength; nullopt when absent.
    std::optional<QString> value(const QString& section, const QString& key) const;
    QString value(const QString& section, const QString& key, const QString& def) const;
    // The value as the file holds it, never cut; nullopt when absent.
    std::optional<QString> wholeValue(const QString& section, const QString& key) const;
    // Every key of the first section named `section`, in file order, values
    // read as value() reads them but not cut.
    QList<IniEntry> section(const QString& section) const;
    // Section names in file order, each once.
    QStringList sectionNames() const;

    // Replaces the value of the first occurrence of the key, or adds the key at
    // the end of the section, or adds the section at the end of the file. Line
    // breaks in the value become blanks; a name with a line break, or a key
    // that starts with "[", raises an invalid call (nothing changes).
    void setValue(const QString& section, const QString& key, const QString& value);
    // Writes the file back; false when it cannot be written (missing folder...).
    bool save();

    // The file as last parsed, parsed again only once it has changed on disk
    // (any save through IniFile forgets every kept file).
    static std::shared_ptr<const IniFile> cached(const QString& path);

    // One-call forms; reads go through cached().
    static QString read(const QString& path, const QString& section, const QString& key, const QString& def);
    static bool write(const QString& path, const QString& section, const QString& key, const QString& value);
    static QList<IniEntry> readSection(const QString& path, const QString& section);

private:
    enum class Kind { Other, Section, Entry };
    enum class Encoding { Ansi, Utf8, Utf16LE, Utf16BE };
    struct Line {
        QByteArray text;  // raw bytes without the line end, in the file's encoding
        QByteArray end;   // "\r\n", "\n" (encoded) or "" for a last line without one
        Kind kind = Kind::Other;
        QString name;     // section name, or key
        QString value;    // value of an entry, trimmed and unquoted
    };

    Line parse(QByteArray text, QByteArray end) const;
    QString decode(const QByteArray& bytes) const;
    QByteArray encode(const QString& text) const;
    void readLines(const QByteArray& body);
    int findSection(const QString& section) const;  // index of its header line, -1
    int findKey(int sectionLine, const QString& key) const;
    QByteArray newLineEnd() const;

    QString m_path;
    bool m_exists = false;
    bool m_unreadable = false;
    Encoding m_encoding = Encoding::Ansi;
    QByteArray m_bom;
    QString m_refusal;
    QList<Line> m_lines;
};

}  // namespace KorvaneFunctions
