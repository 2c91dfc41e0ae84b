/*
 * Reads, queries and rewrites INI files while keeping what it does not change: each line is held
 * as its raw bytes and its own line end, with the kind, name and value worked out beside them. The
 * constructor settles the encoding from the byte-order mark, cuts the lines and has each one
 * parsed; look-ups then scan that list, and a change replaces or inserts lines in memory until a
 * save joins them again. The static readers share parsed copies from a cache that a save empties,
 * whereas the static writer loads the file afresh.
 */
#include "base/IniFile.h"

#include "base/FileStamp.h"
#include "base/KvError.h"
#include "base/TempFiles.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

namespace KorvaneFunctions {

namespace {

QString fromAnsi(const QByteArray& bytes) {
    QStringDecoder dec("windows-1252");
    return dec.decode(bytes);
}

// Characters the code page lacks become "?", as the Windows conversion writes them.
QByteArray toAnsi(const QString& text) {
    QStringEncoder enc("windows-1252", QStringEncoder::Flag::Stateless);
    QByteArray out = enc.encode(text);
    // The whole text is tried first; only when some character has no code is it encoded again one
    // character at a time, to find which ones to replace.
    if (!enc.hasError()) return out;
    out.clear();
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A surrogate pair is one character in two units, so it is taken whole and gives one "?"
        // instead of two.
        const qsizetype n = (text[i].isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
        QStringEncoder one("windows-1252", QStringEncoder::Flag::Stateless);
        QByteArray b = one.encode(text.mid(i, n));
        out += one.hasError() ? QByteArray("?") : b;
        i += n - 1;
    }
    return out;
}

// The blanks the profile functions drop around names and values.
QString trimBlanks(const QString& s) {
    qsizetype b = 0, e = s.size();
    auto blank = [](QChar c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f' || c == u'\v'; };
    while (b < e && blank(s[b])) ++b;
    while (e > b && blank(s[e - 1])) --e;
    return s.mid(b, e - b);
}

// A value between matching quotes is read without them.
QString unquote(const QString& v) {
    // The length test keeps a lone quote as it is, since it would otherwise match itself. One pair
    // at most is removed: ""a"" is read as "a" with its inner quotes.
    if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front()) return v.mid(1, v.size() - 2);
    return v;
}

// A line break in a value would end the line and start another key or section.
QString oneLine(QString v) {
    // The pair goes first, so that CR LF becomes one blank and not two.
    v.replace(QLatin1String("\r\n"), QLatin1String(" "));
    v.replace(QLatin1Char('\r'), QLatin1Char(' '));
    v.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return v;
}

bool sameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// Start-up alone reads toolbar.dat a hundred times.
ParsedFileCache<IniFile>& keptIniFiles() {
    // One cache for the whole process, built at first use; cached() fills it and save() clears it.
    static ParsedFileCache<IniFile> files;
    return files;
}

}  // namespace

IniFile::IniFile(const QString& path) : m_path(path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        // Never rewrite a file whose lines we could not see.
        m_unreadable = f.exists();
        return;
    }
    m_exists = true;
    const QByteArray all = f.readAll();
    // A text editor's byte-order mark: the file is read, and written, in its encoding.
    QString encodingName;
    // Tested before UTF-16, because the little-endian UTF-32 mark begins with the same FF FE. The
    // length is given since the zero bytes would end a C string early.
    if (all.startsWith(QByteArray("\xFF\xFE\x00\x00", 4)) || all.startsWith(QByteArray("\x00\x00\xFE\xFF", 4))) {
        encodingName = QStringLiteral("UTF-32");
    } else if (all.startsWith("\xEF\xBB\xBF")) {
        m_encoding = Encoding::Utf8;
        m_bom = all.left(3);
        encodingName = QStringLiteral("UTF-8");
    } else if (all.startsWith("\xFF\xFE")) {
        m_encoding = Encoding::Utf16LE;
        m_bom = all.left(2);
        encodingName = QStringLiteral("UTF-16");
    } else if (all.startsWith("\xFE\xFF")) {
        m_encoding = Encoding::Utf16BE;
        m_bom = all.left(2);
        encodingName = QStringLiteral("UTF-16");
    }
    const QByteArray body = all.mid(m_bom.size());
    bool valid = encodingName != QLatin1String("UTF-32");
    if (valid && m_encoding != Encoding::Ansi) {
        QStringDecoder check(m_encoding == Encoding::Utf8      ? QStringConverter::Utf8
                             : m_encoding == Encoding::Utf16LE ? QStringConverter::Utf16LE
                                                               : QStringConverter::Utf16BE);
        // The decoder works when its result is taken.
        [[maybe_unused]] const QString decoded = check.decode(body);
        // UTF-16 needs an even number of bytes; a last odd byte is checked by size because the
        // decoder may hold it back, waiting for more input, without reporting an error.
        valid = !check.hasError() && !(m_encoding != Encoding::Utf8 && body.size() % 2 != 0);
    }
    if (!valid) {
        // No line is read from here on, so look-ups find nothing, and save() refuses, which keeps
        // the file from being replaced by an empty one.
        m_unreadable = true;
        m_encoding = Encoding::Ansi;
        m_bom.clear();
        m_refusal = encodingName == QLatin1String("UTF-32")
                        ? QStringLiteral("Le fichier %1 est enregistré en UTF-32 : il ne peut pas être lu. "
                                         "Enregistrez-le en ANSI (Windows-1252), en UTF-8 ou en UTF-16.")
                              .arg(path)
                        : QStringLiteral("Le fichier %1 commence par la marque de l'encodage %2, mais son contenu n'est pas "
                                         "du texte %2 valide : il ne peut pas être lu. Enregistrez-le à nouveau en %2 "
                                         "ou en ANSI (Windows-1252).")
                              .arg(path, encodingName);
        return;
    }
    readLines(body);
}

void IniFile::readLines(const QByteArray& body) {
    // In UTF-16 the byte 0A can also be half of another character, such as U+010A, so a search by
    // bytes would cut in the wrong place.
    if (m_encoding == Encoding::Utf16LE || m_encoding == Encoding::Utf16BE) {
        // Two bytes a character: the lines are cut in the text, each kept in the file's encoding.
        const QString text = decode(body);
        qsizetype pos = 0;
        while (pos < text.size()) {
            const qsizetype nl = text.indexOf(u'\n', pos);
            QString line = nl < 0 ? text.mid(pos) : text.mid(pos, nl - pos);
            QString end;
            if (nl >= 0) {
                end = QStringLiteral("\n");
                if (line.endsWith(u'\r')) {
                    line.chop(1);
                    end = QStringLiteral("\r\n");
                }
            }
            pos = nl < 0 ? text.size() : nl + 1;
            m_lines.append(parse(encode(line), encode(end)));
        }
        return;
    }
    // ANSI and UTF-8: a line end is the byte itself.
    qsizetype pos = 0;
    while (pos < body.size()) {
        qsizetype nl = body.indexOf('\n', pos);
        QByteArray text, end;
        // A last line without a line end keeps an empty one, so saving does not add any;
        // setValue() completes it before putting a line after it.
        if (nl < 0) {
            text = body.mid(pos);
            pos = body.size();
        } else {
            text = body.mid(pos, nl - pos);
            end = "\n";
            if (text.endsWith('\r')) {
                text.chop(1);
                end = "\r\n";
            }
            pos = nl + 1;
        }
        m_lines.append(parse(text, end));
    }
}

QString IniFile::decode(const QByteArray& bytes) const {
    switch (m_encoding) {
    case Encoding::Ansi: return fromAnsi(bytes);
    case Encoding::Utf8: return QString::fromUtf8(bytes);
    case Encoding::Utf16LE: return QStringDecoder(QStringConverter::Utf16LE).decode(bytes);
    case Encoding::Utf16BE: return QStringDecoder(QStringConverter::Utf16BE).decode(bytes);
    }
    return QString();
}

// The encoders write no byte-order mark of their own; save() puts m_bom once at the head of the
// file.
QByteArray IniFile::encode(const QString& text) const {
    switch (m_encoding) {
    case Encoding::Ansi: return toAnsi(text);
    case Encoding::Utf8: return text.toUtf8();
    case Encoding::Utf16LE: return QStringEncoder(QStringConverter::Utf16LE).encode(text);
    case Encoding::Utf16BE: return QStringEncoder(QStringConverter::Utf16BE).encode(text);
    }
    return QByteArray();
}

// The raw bytes are kept whatever the line holds, so comments, blank lines and lines without "="
// are saved back unchanged, with no name or value.
IniFile::Line IniFile::parse(QByteArray text, QByteArray end) const {
    Line line;
    line.text = std::move(text);
    line.end = std::move(end);
    const QString s = trimBlanks(decode(line.text));
    if (s.isEmpty() || s.startsWith(u';')) return line;
    if (s.startsWith(u'[')) {
        // The last "]" closes the name: "[a]b]" is section "a]b", and anything after that bracket
        // is ignored. Without a "]" the line goes on to the test for "=", so "[a=1" is a key named
        // "[a".
        const qsizetype close = s.lastIndexOf(u']');
        if (close > 0) {
            line.kind = Kind::Section;
            // Blanks inside the brackets are dropped, as a look-up drops them.
            line.name = trimBlanks(s.mid(1, close - 1));
            return line;
        }
    }
    // The first "=" separates: "a=b=c" is key "a" with value "b=c".
    const qsizetype eq = s.indexOf(u'=');
    if (eq < 0) return line;
    line.kind = Kind::Entry;
    line.name = trimBlanks(s.left(eq));
    line.value = unquote(trimBlanks(s.mid(eq + 1)));
    return line;
}

// Returns the index of the first header with that name, whatever its case, or -1. Keys under a
// repeated header further down are therefore not found.
int IniFile::findSection(const QString& section) const {
    const QString name = trimBlanks(section);
    for (int i = 0; i < m_lines.size(); ++i)
        if (m_lines[i].kind == Kind::Section && sameName(m_lines[i].name, name)) return i;
    return -1;
}

// The search ends at the next header, and the first of several equal keys wins. Callers must rule
// out a sectionLine of -1, which would search the lines before the first header.
int IniFile::findKey(int sectionLine, const QString& key) const {
    const QString name = trimBlanks(key);
    for (int i = sectionLine + 1; i < m_lines.size() && m_lines[i].kind != Kind::Section; ++i)
        if (m_lines[i].kind == Kind::Entry && sameName(m_lines[i].name, name)) return i;
    return -1;
}

std::optional<QString> IniFile::value(const QString& section, const QString& key) const {
    const int s = findSection(section);
    if (s < 0) return std::nullopt;
    const int k = findKey(s, key);
    if (k < 0) return std::nullopt;
    // Cut to MaxValueLength; wholeValue() gives the same value uncut.
    return m_lines[k].value.left(MaxValueLength);
}

std::optional<QString> IniFile::wholeValue(const QString& section, const QString& key) const {
    const int s = findSection(section);
    if (s < 0) return std::nullopt;
    const int k = findKey(s, key);
    if (k < 0) return std::nullopt;
    return m_lines[k].value;
}

QString IniFile::value(const QString& section, const QString& key, const QString& def) const {
    // The default goes through the same buffer as a value.
    return value(section, key).value_or(def.left(MaxValueLength));
}

// Entries come in file order, repeated keys included and values uncut; an unknown section and an
// empty one both give an empty list.
QList<IniEntry> IniFile::section(const QString& section) const {
    QList<IniEntry> entries;
    const int s = findSection(section);
    if (s < 0) return entries;
    for (int i = s + 1; i < m_lines.size() && m_lines[i].kind != Kind::Section; ++i)
        if (m_lines[i].kind == Kind::Entry) entries.append({m_lines[i].name, m_lines[i].value});
    return entries;
}

// Names differing only by case count as one, in the spelling met first.
QStringList IniFile::sectionNames() const {
    QStringList names;
    for (const Line& l : m_lines)
        if (l.kind == Kind::Section && !names.contains(l.name, Qt::CaseInsensitive)) names.append(l.name);
    return names;
}

// The first line end found is returned as stored, already in the file's encoding; CR LF has to be
// encoded for a file that has none.
QByteArray IniFile::newLineEnd() const {
    // Follow a file written with LF alone; CR LF otherwise.
    for (const Line& l : m_lines)
        if (!l.end.isEmpty()) return l.end;
    return encode(QStringLiteral("\r\n"));
}

// Changes the lines in memory only; save() must follow. An existing key is rewritten in place, a
// new key joins its section, and a new section goes to the end of the file.
void IniFile::setValue(const QString& section, const QString& key, const QString& value) {
    const QString sectionName = trimBlanks(section);
    const QString keyName = trimBlanks(key);
    // A name that ends its line, or a key line read back as a section header,
    // would change other keys of the file.
    auto breaksLine = [](const QString& name) { return name.contains(u'\r') || name.contains(u'\n'); };
    if (breaksLine(sectionName) || breaksLine(keyName) || keyName.startsWith(u'['))
        Raise(Err::InvalidCall, QStringLiteral("Nom de section ou de clé impossible à écrire : [%1] %2").arg(sectionName, keyName));
    const QString v = oneLine(value);
    const QByteArray eol = newLineEnd();

    const int s = findSection(sectionName);
    if (s >= 0) {
        const int k = findKey(s, keyName);
        if (k >= 0) {
            // Keep the key as it is written, up to its "=".
            Line& line = m_lines[k];
            // With "Width = 10" and the value 20, the line becomes "Width =20". Parsing it again
            // makes the value in memory what a later read of the file would give, "?" replacements
            // included.
            if (m_encoding == Encoding::Utf16LE || m_encoding == Encoding::Utf16BE) {
                const QString written = decode(line.text);
                line = parse(encode(written.left(written.indexOf(u'=') + 1) + v), line.end);
            } else {
                // The "=" byte is never part of another character in ANSI or UTF-8.
                line = parse(line.text.left(line.text.indexOf('=') + 1) + encode(v), line.end);
            }
            return;
        }
        // After the last non-blank line of the section, so blank separators stay.
        int last = s;
        // Starting from the header, an empty section gets its key right below it. With "[A]",
        // "x=1", a blank line and "[B]", the new key goes between "x=1" and the blank line.
        for (int i = s + 1; i < m_lines.size() && m_lines[i].kind != Kind::Section; ++i)
            if (!trimBlanks(decode(m_lines[i].text)).isEmpty()) last = i;
        // Without this, the new key would be glued to the end of a last line that has no line end.
        if (m_lines[last].end.isEmpty()) m_lines[last].end = eol;
        m_lines.insert(last + 1, parse(encode(keyName + u'=' + v), eol));
        return;
    }

    if (!m_lines.isEmpty()) {
        if (m_lines.last().end.isEmpty()) m_lines.last().end = eol;
        // One blank line sets the new section apart, unless the file already ends with one.
        if (!trimBlanks(decode(m_lines.last().text)).isEmpty()) m_lines.append(parse({}, eol));
    }
    m_lines.append(parse(encode(u'[' + sectionName + u']'), eol));
    m_lines.append(parse(encode(keyName + u'=' + v), eol));
}

bool IniFile::save() {
    if (m_unreadable) return false;
    QByteArray all = m_bom;
    for (const Line& l : m_lines) all += l.text + l.end;
    // Emptied before writing too, so that a save failing further down does not leave copies parsed
    // before it.
    keptIniFiles().clear();
    QSaveFile f(m_path);
    // A file in a folder we may not create files in can still be rewritten in place.
    f.setDirectWriteFallback(true);
    if (!OpenPrivateSave(f)) return false;
    // When QSaveFile works through a temporary file, cancelling leaves the old file as it was.
    if (f.write(all) != all.size()) {
        f.cancelWriting();
        return false;
    }
    if (!f.commit()) return false;
    // The same file may be kept under another spelling of its path.
    keptIniFiles().clear();
    m_exists = true;
    return true;
}

// The copy is shared and const; a caller's pointer stays valid after the cache is cleared, but
// does not show later changes.
std::shared_ptr<const IniFile> IniFile::cached(const QString& path) { return keptIniFiles().get(path); }

QString IniFile::read(const QString& path, const QString& section, const QString& key, const QString& def) {
    return cached(path)->value(section, key, def);
}

// Works on its own fresh copy, since kept ones are shared. False means the file was not saved; a
// name that cannot be written raises an error instead.
bool IniFile::write(const QString& path, const QString& section, const QString& key, const QString& value) {
    IniFile ini(path);
    ini.setValue(section, key, value);
    return ini.save();
}

QList<IniEntry> IniFile::readSection(const QString& path, const QString& section) {
    return cached(path)->section(section);
}

}  // namespace KorvaneFunctions
