#include "formulas/AllixFile.h"

#include "base/Compat.h"
#include "base/KvError.h"
#include "base/TextUtils.h"

#include <QBuffer>
#include <QFile>
#include <QHash>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Formulas {

namespace {

// VB's Trim: blanks only, not tabs (of a line's text or of its bytes).
template <typename View>
View trimBlanks(View s) {
    qsizetype a = 0, b = s.size();
    while (a < b && s.at(a) == u' ') ++a;
    while (b > a && s.at(b - 1) == u' ') --b;
    return s.sliced(a, b - a);
}

// Mid$ with a 1-based start; past the end gives "".
template <typename View>
View mid(View s, qsizetype start, qsizetype length = -1) {
    if (start - 1 >= s.size()) return {};
    const qsizetype from = start - 1;
    return s.sliced(from, length < 0 ? s.size() - from : std::min(length, s.size() - from));
}

// Each line of the device's bytes, as a view into one buffer read a block
// at a time: a file of megabytes is never held whole (its pages were a tenth
// of the import's opening), nor a line copied.
template <typename F>
void forEachLine(QIODevice& in, F&& f) {
    constexpr qsizetype Block = 64 * 1024;
    QByteArray buffer(Block, Qt::Uninitialized);
    qsizetype carried = 0;  // the start of a line the last block cut
    bool lfAfterCr = false;  // the last block ended on CR: a LF first belongs to it
    for (;;) {
        if (carried == buffer.size()) buffer.resize(buffer.size() * 2);  // a line longer than the buffer
        const qint64 n = std::max<qint64>(in.read(buffer.data() + carried, buffer.size() - carried), 0);
        const QByteArrayView text(buffer.constData(), carried + qsizetype(n));
        qsizetype start = 0;
        if (lfAfterCr && !text.isEmpty()) {
            if (text.front() == '\n') start = 1;
            lfAfterCr = false;
        }
        for (;;) {
            const qsizetype end = text.indexOf('\r', start);
            if (end < 0) break;
            f(text.sliced(start, end - start));
            start = end + 1;
            if (start == text.size()) lfAfterCr = true;
            else if (text.at(start) == '\n') ++start;
        }
        if (n == 0) {
            if (start < text.size()) f(text.sliced(start));
            return;
        }
        carried = text.size() - start;
        std::memmove(buffer.data(), buffer.constData() + start, size_t(carried));
    }
}

}  // namespace

// Cut as bytes, then decoded: one byte is one character in the code page.
QStringList LignesAllix(const QByteArray& bytes) {
    QBuffer in;
    in.setData(bytes);
    in.open(QIODevice::ReadOnly);
    QStringList lines;
    forEachLine(in, [&](QByteArrayView line) { lines << KorvaneFunctions::Codec::FromAnsi(line); });
    return lines;
}

bool EstFichierAllix(const QByteArray& bytes) {
    const QStringList lines = LignesAllix(bytes.left(4096));
    return !lines.isEmpty() && mid(QStringView(lines.first()), 16, 4) == QLatin1String("|01|");
}

QList<AllixFormule> LireAllix(const QByteArray& bytes) {
    QBuffer in;
    in.setData(bytes);
    in.open(QIODevice::ReadOnly);
    return LireAllix(in);
}

bool EstFichierAllix(QIODevice& in) { return EstFichierAllix(in.peek(4096)); }

QList<AllixFormule> LireAllix(QIODevice& in) {
    QList<AllixFormule> out;
    // One byte is one character in the code page, and a blank is the same
    // byte: each line is cut and trimmed as bytes, and only the fields kept
    // are decoded (a line decoded whole cost a copy of every line).
    const auto text = [](QByteArrayView b) { return KorvaneFunctions::Codec::FromAnsi(b); };
    // A file names the same few hundred raw materials on thousands of lines:
    // each code and name decoded once, the lines sharing its text (looked up
    // by the line's own bytes, kept by a copy).
    QHash<QByteArray, QString> shared;
    const auto sharedText = [&](QByteArrayView b) -> const QString& {
        auto it = shared.find(QByteArray::fromRawData(b.data(), b.size()));
        if (it == shared.end()) it = shared.insert(b.toByteArray(), text(b));
        return *it;
    };
    forEachLine(in, [&](QByteArrayView line) {
        const QByteArrayView type = mid(line, 17, 2);
        const QByteArrayView record = trimBlanks(mid(line, 20));
        if (type == "01") {
            AllixFormule f;
            f.codeFormulation = text(trimBlanks(mid(line, 1, 15)));
            f.code = text(record);
            out << f;
            return;
        }
        // Records before the first header belong to no formula.
        if (out.isEmpty()) return;
        AllixFormule& f = out.last();
        if (type == "03") {
            f.nom = text(record);
        } else if (type == "11") {
            f.dateHeure = text(record.first(std::min<qsizetype>(16, record.size())));
        } else if (type == "15") {
            AllixComposant c;
            c.code = sharedText(trimBlanks(mid(record, 1, 15)));
            c.nom = sharedText(trimBlanks(mid(record, 33, 50)));
            // 13 when it is no number.
            c.quantite = KorvaneFunctions::CSng(KorvaneFunctions::Decimales(text(trimBlanks(mid(record, 84, 7)))));
            f.composants << c;
        }
    });
    return out;
}

void Ouvrir(QFile& file, const QString& path) {
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly))
        KorvaneFunctions::Raise(KorvaneFunctions::Err::FileNotFound, QStringLiteral("Fichier introuvable : ") + path);
}

QString CleTri(double pourcent) {
    const double scaled = KorvaneFunctions::Round(pourcent * 1000);
    // Written in place for the usual key: a file has one for each of its lines.
    if (scaled >= 0 && scaled < 1e6) {
        QString key(6, Qt::Uninitialized);
        qint64 v = qint64(scaled);
        for (qsizetype i = 5; i >= 0; --i, v /= 10) key[i] = QLatin1Char(char('0' + v % 10));
        return key;
    }
    // Only a sum of absurd quantities leaves the whole numbers.
    const QString n = std::abs(scaled) < 9e15 ? QString::number(qint64(scaled)) : QString::number(scaled, 'f', 0);
    return (QStringLiteral("000000") + n).right(6);
}

double TotalArrondi(KorvaneFunctions::Single total) {
    return KorvaneFunctions::Round(KorvaneFunctions::CDbl(KorvaneFunctions::CStr(total)), 3);
}

}  // namespace Formulas
