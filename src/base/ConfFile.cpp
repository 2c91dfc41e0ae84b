/*
 * Parses a sectioned key=value text into an in-memory list of sections, answers lookups and edits
 * on that list, and writes it back as a whole. The constructor does the reading; edits change only
 * memory until save() is called. Reader and writer share one quoting scheme, so what written()
 * escapes, unquoted() must be able to restore. Comment lines and entries placed before the first
 * header are not kept, so a save does not write them back.
 */
#include "base/ConfFile.h"

#include "base/FileStamp.h"
#include "base/TempFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace KorvaneFunctions {

namespace {

enum class Part { Section, Key, Value };

// Decides from what the reader would do to the bare text: it trims lines and values, ends a line
// at a line feed and takes a leading quote as quoting. A backslash alone needs no quotes, since
// escapes are read only between quotes: MP\FiltresConso is written as it stands.
bool needsQuotes(const QString& s, Part part) {
    if (s.isEmpty()) return false;
    if (s.front() == u'"' || s.front().isSpace() || s.back().isSpace()) return true;
    for (QChar c : s)
        if (c.unicode() < 0x20) return true;
    // A bare key "[a" with the value "b]" would give the line [a=b], which reads back as a header;
    // a leading ";" would make the entry a comment.
    if (part == Part::Key) return s.contains(u'=') || s.front() == u'[' || s.front() == u';';
    if (part == Part::Section) return s.contains(u']');
    return false;
}

QString quoted(const QString& s) {
    QString out = QStringLiteral("\"");
    for (QChar c : s) {
        switch (c.unicode()) {
        case '"': out += QLatin1String("\\\""); break;
        case '\\': out += QLatin1String("\\\\"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case '\t': out += QLatin1String("\\t"); break;
        default:
            if (c.unicode() < 0x20) out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else out += c;
        }
    }
    return out + u'"';
}

QString written(const QString& s, Part part) { return needsQuotes(s, part) ? quoted(s) : s; }

// Reads a quoted text starting at s[pos] == '"'; pos ends past the closing quote.
std::optional<QString> unquoted(const QString& s, qsizetype& pos) {
    QString out;
    for (qsizetype i = pos + 1; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == u'"') {
            pos = i + 1;
            return out;
        }
        if (c != u'\\') {
            out += c;
            continue;
        }
        // A backslash with nothing after it makes the text malformed; pos moves only on success.
        if (++i >= s.size()) return std::nullopt;
        switch (s[i].unicode()) {
        case 'n': out += u'\n'; break;
        case 'r': out += u'\r'; break;
        case 't': out += u'\t'; break;
        case 'u': {
            bool ok = false;
            const ushort code = s.mid(i + 1, 4).toUShort(&ok, 16);
            if (!ok) return std::nullopt;
            out += QChar(code);
            // Leaves i on the last hex digit; the loop's own increment then steps past it.
            i += 4;
            break;
        }
        // Covers \" and \\, and gives any other escaped character as itself.
        default: out += s[i];
        }
    }
    return std::nullopt;
}

// A whole text that may be quoted; a malformed quoted text is taken as written.
QString readPart(const QString& s) {
    if (!s.startsWith(u'"')) return s;
    qsizetype pos = 0;
    auto v = unquoted(s, pos);
    // The closing quote must end the text: "a"b keeps its quotes and is returned whole.
    return (v && pos == s.size()) ? *v : s;
}

bool same(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// One cache shared by cached() and save(), built on first use.
ParsedFileCache<ConfFile>& keptConfFiles() {
    static ParsedFileCache<ConfFile> files;
    return files;
}

}  // namespace

ConfFile::ConfFile(const QString& path) : m_path(path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return;
    const QString all = QString::fromUtf8(f.readAll());
    Section* current = nullptr;
    for (QString line : all.split(u'\n')) {
        if (line.endsWith(u'\r')) line.chop(1);
        const QString t = line.trimmed();
        if (t.isEmpty() || t.startsWith(u';')) continue;
        if (t.startsWith(u'[') && t.endsWith(u']')) {
            const QString name = readPart(t.mid(1, t.size() - 2));
            // A header met again, in whatever case, continues the first section of that name
            // instead of opening a second one.
            current = findSection(name);
            if (!current) {
                m_sections.append({name, {}});
                // Appending may move the list's elements, so the pointer is taken again from the
                // list afterwards.
                current = &m_sections.last();
            }
            continue;
        }
        if (!current) continue;
        QString key;
        qsizetype eq = -1;
        // A quoted key may hold "=" itself, so the separator is sought after its closing quote:
        // "a=b"=c gives key a=b and value c. Without a well-formed quoted key followed by "=", the
        // line is split at its first "=".
        if (t.startsWith(u'"')) {
            qsizetype pos = 0;
            auto k = unquoted(t, pos);
            while (k && pos < t.size() && t[pos].isSpace()) ++pos;
            if (k && pos < t.size() && t[pos] == u'=') {
                key = *k;
                eq = pos;
            }
        }
        if (eq < 0) {
            eq = t.indexOf(u'=');
            if (eq < 0) continue;
            key = t.left(eq).trimmed();
        }
        const QString value = readPart(t.mid(eq + 1).trimmed());
        // The first occurrence wins, as everywhere else.
        auto it = std::find_if(current->entries.begin(), current->entries.end(), [&](const Entry& e) { return same(e.key, key); });
        if (it == current->entries.end()) current->entries.append({key, value});
    }
}

ConfFile::Section* ConfFile::findSection(const QString& name) {
    for (Section& s : m_sections)
        if (same(s.name, name)) return &s;
    return nullptr;
}

const ConfFile::Section* ConfFile::findSection(const QString& name) const {
    for (const Section& s : m_sections)
        if (same(s.name, name)) return &s;
    return nullptr;
}

// An absent key gives nothing, while a line "key=" gives an empty text, so callers can tell the
// two apart.
std::optional<QString> ConfFile::value(const QString& section, const QString& key) const {
    const Section* s = findSection(section);
    if (!s) return std::nullopt;
    for (const Entry& e : s->entries)
        if (same(e.key, key)) return e.value;
    return std::nullopt;
}

QList<std::pair<QString, QString>> ConfFile::entries(const QString& section) const {
    QList<std::pair<QString, QString>> out;
    if (const Section* s = findSection(section))
        for (const Entry& e : s->entries) out.append({e.key, e.value});
    return out;
}

void ConfFile::setValue(const QString& section, const QString& key, const QString& value) {
    Section* s = findSection(section);
    if (!s) {
        m_sections.append({section, {}});
        s = &m_sections.last();
    }
    for (Entry& e : s->entries) {
        if (same(e.key, key)) {
            e.value = value;
            return;
        }
    }
    s->entries.append({key, value});
}

bool ConfFile::removeKey(const QString& section, const QString& key) {
    Section* s = findSection(section);
    // A section emptied this way stays in the list, and save() still writes its header.
    return s && s->entries.removeIf([&](const Entry& e) { return same(e.key, key); }) > 0;
}

bool ConfFile::removeSection(const QString& section) {
    return m_sections.removeIf([&](const Section& x) { return same(x.name, section); }) > 0;
}

bool ConfFile::save() const {
    QString text;
    for (const Section& s : m_sections) {
        if (!text.isEmpty()) text += u'\n';
        text += u'[' + written(s.name, Part::Section) + QLatin1String("]\n");
        for (const Entry& e : s.entries) text += written(e.key, Part::Key) + u'=' + written(e.value, Part::Value) + u'\n';
    }
    if (!QDir().mkpath(QFileInfo(m_path).absolutePath())) return false;
    QSaveFile f(m_path);
    if (!OpenPrivateSave(f)) return false;
    const QByteArray bytes = text.toUtf8();
    // After a short write, cancelling leaves the file already on disk as it was.
    if (f.write(bytes) != bytes.size()) {
        f.cancelWriting();
        return false;
    }
    const bool saved = f.commit();
    // Comes after the commit, so that the next cached() call cannot return a parse of the former
    // content.
    keptConfFiles().clear();
    return saved;
}

std::shared_ptr<const ConfFile> ConfFile::cached(const QString& path) { return keptConfFiles().get(path); }

}  // namespace KorvaneFunctions
