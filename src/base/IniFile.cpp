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
    if (!enc.hasError()) return out;
    out.clear();
    for (qsizetype i = 0; i < text.size(); ++i) {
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
    if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front()) return v.mid(1, v.size() - 2);
    return v;
}

// A line break in a value would end the line and start another key or section.
QString oneLine(QString v) {
    v.replace(QLatin1String("\r\n"), QLatin1String(" "));
    v.replace(QLatin1Char('\r'), QLatin1Char(' '));
    v.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return v;
}

bool sameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// Start-up alone reads toolbar.dat a hundred times.
ParsedFileCache<IniFile>& keptIniFiles() {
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
    qsizetype pos = 0;
    while (pos < all.size()) {
        qsizetype nl = all.indexOf('\n', pos);
        QByteArray text, end;
        if (nl < 0) {
            text = all.mid(pos);
            pos = all.size();
        } else {
            text = all.mid(pos, nl - pos);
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

IniFile::Line IniFile::parse(QByteArray text, QByteArray end) {
    Line line;
    line.text = std::move(text);
    line.end = std::move(end);
    const QString s = trimBlanks(fromAnsi(line.text));
    if (s.isEmpty() || s.startsWith(u';')) return line;
    if (s.startsWith(u'[')) {
        const qsizetype close = s.lastIndexOf(u']');
        if (close > 0) {
            line.kind = Kind::Section;
            // Blanks inside the brackets are dropped, as a look-up drops them.
            line.name = trimBlanks(s.mid(1, close - 1));
            return line;
        }
    }
    const qsizetype eq = s.indexOf(u'=');
    if (eq < 0) return line;
    line.kind = Kind::Entry;
    line.name = trimBlanks(s.left(eq));
    line.value = unquote(trimBlanks(s.mid(eq + 1)));
    return line;
}

int IniFile::findSection(const QString& section) const {
    const QString name = trimBlanks(section);
    for (int i = 0; i < m_lines.size(); ++i)
        if (m_lines[i].kind == Kind::Section && sameName(m_lines[i].name, name)) return i;
    return -1;
}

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
    return m_lines[k].value.left(MaxValueLength);
}

QString IniFile::value(const QString& section, const QString& key, const QString& def) const {
    // The default goes through the same buffer as a value.
    return value(section, key).value_or(def.left(MaxValueLength));
}

QList<IniEntry> IniFile::section(const QString& section) const {
    QList<IniEntry> entries;
    const int s = findSection(section);
    if (s < 0) return entries;
    for (int i = s + 1; i < m_lines.size() && m_lines[i].kind != Kind::Section; ++i)
        if (m_lines[i].kind == Kind::Entry) entries.append({m_lines[i].name, m_lines[i].value});
    return entries;
}

QStringList IniFile::sectionNames() const {
    QStringList names;
    for (const Line& l : m_lines)
        if (l.kind == Kind::Section && !names.contains(l.name, Qt::CaseInsensitive)) names.append(l.name);
    return names;
}

QByteArray IniFile::newLineEnd() const {
    // Follow a file written with LF alone; CR LF otherwise.
    for (const Line& l : m_lines)
        if (!l.end.isEmpty()) return l.end;
    return "\r\n";
}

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
            const qsizetype eq = line.text.indexOf('=');
            line = parse(line.text.left(eq + 1) + toAnsi(v), line.end);
            return;
        }
        // After the last non-blank line of the section, so blank separators stay.
        int last = s;
        for (int i = s + 1; i < m_lines.size() && m_lines[i].kind != Kind::Section; ++i)
            if (!trimBlanks(fromAnsi(m_lines[i].text)).isEmpty()) last = i;
        if (m_lines[last].end.isEmpty()) m_lines[last].end = eol;
        m_lines.insert(last + 1, parse(toAnsi(keyName + u'=' + v), eol));
        return;
    }

    if (!m_lines.isEmpty()) {
        if (m_lines.last().end.isEmpty()) m_lines.last().end = eol;
        if (!trimBlanks(fromAnsi(m_lines.last().text)).isEmpty()) m_lines.append(parse({}, eol));
    }
    m_lines.append(parse(toAnsi(u'[' + sectionName + u']'), eol));
    m_lines.append(parse(toAnsi(keyName + u'=' + v), eol));
}

bool IniFile::save() {
    if (m_unreadable) return false;
    QByteArray all;
    for (const Line& l : m_lines) all += l.text + l.end;
    keptIniFiles().clear();
    QSaveFile f(m_path);
    // A file in a folder we may not create files in can still be rewritten in place.
    f.setDirectWriteFallback(true);
    if (!OpenPrivateSave(f)) return false;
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

std::shared_ptr<const IniFile> IniFile::cached(const QString& path) { return keptIniFiles().get(path); }

QString IniFile::read(const QString& path, const QString& section, const QString& key, const QString& def) {
    return cached(path)->value(section, key, def);
}

bool IniFile::write(const QString& path, const QString& section, const QString& key, const QString& value) {
    IniFile ini(path);
    ini.setValue(section, key, value);
    return ini.save();
}

QList<IniEntry> IniFile::readSection(const QString& path, const QString& section) {
    return cached(path)->section(section);
}

}  // namespace KorvaneFunctions
