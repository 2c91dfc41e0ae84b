// The INI reader and writer on any file: read every value, set one key, save,
// read again. The key set reads back (when its names can be written at all),
// and no other value of the file changes.
#include "FuzzSupport.h"
#include "base/IniFile.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <cstdio>
#include <cstdlib>
#include <fuzzer/FuzzedDataProvider.h>
#include <optional>

using KorvaneFunctions::IniFile;

namespace {

struct Read {
    QString section, key;
    std::optional<QString> value;
};

QString blanksTrimmed(const QString& s) {
    qsizetype b = 0, e = s.size();
    auto blank = [](QChar c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f' || c == u'\v'; };
    while (b < e && blank(s[b])) ++b;
    while (e > b && blank(s[e - 1])) --e;
    return s.mid(b, e - b);
}

bool sameName(const QString& a, const QString& b) {
    return blanksTrimmed(a).compare(blanksTrimmed(b), Qt::CaseInsensitive) == 0;
}

// A name the file can hold as it is: in the code page, on one line, and not
// read back as something else ("=" in a key, "]" in a section, a key that
// starts a comment or a section).
bool writable(const QString& name, bool isKey) {
    QStringEncoder enc("windows-1252", QStringEncoder::Flag::Stateless);
    QStringDecoder dec("windows-1252", QStringDecoder::Flag::Stateless);
    const QByteArray bytes = enc.encode(name);
    if (QString(dec.decode(bytes)) != name || name.contains(u'\r') || name.contains(u'\n')) return false;
    if (!isKey) return !name.contains(u']');
    const QString t = blanksTrimmed(name);
    return !t.contains(u'=') && !t.startsWith(u';') && !t.startsWith(u'[');
}

QString utf8(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

[[noreturn]] void fail(const char* what, const Read& r, const std::optional<QString>& now) {
    std::fprintf(stderr, "%s: [%s] %s was \"%s\", now \"%s\"\n", what, qPrintable(r.section), qPrintable(r.key),
                 r.value ? qPrintable(*r.value) : "(none)", now ? qPrintable(*now) : "(none)");
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qvfuzz::SetUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const QString section = utf8(in.ConsumeRandomLengthString(40));
    const QString key = utf8(in.ConsumeRandomLengthString(40));
    const QString value = utf8(in.ConsumeRandomLengthString(300));
    const std::string bytes = in.ConsumeRemainingBytesAsString();

    const QString path = qvfuzz::Folder() + QStringLiteral("fuzz.ini");
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
        f.write(bytes.data(), qint64(bytes.size()));
    }

    QList<Read> before;
    {
        const IniFile ini(path);
        for (const QString& s : ini.sectionNames())
            for (const KorvaneFunctions::IniEntry& e : ini.section(s)) before.append({s, e.key, ini.value(s, e.key)});
    }

    IniFile ini(path);
    bool refused = true;
    qvfuzz::Outcome([&] {
        ini.setValue(section, key, value);
        refused = false;
    });
    if (refused) return 0;
    if (!ini.save()) std::abort();

    const IniFile after(path);
    for (const Read& r : before) {
        if (sameName(r.section, section) && sameName(r.key, key)) continue;
        const std::optional<QString> now = after.value(r.section, r.key);
        if (now != r.value) fail("another value changed", r, now);
    }
    const std::optional<QString> set = after.value(section, key);
    if (!set && writable(section, false) && writable(key, true)) fail("the key set is not found", {section, key, value}, set);
    return 0;
}
