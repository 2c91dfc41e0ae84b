#include "formulas/AllixFile.h"

#include "base/Compat.h"
#include "base/KvError.h"
#include "base/TextUtils.h"
#include "data/IncomingFile.h"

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

// One record per line: CR LF or CR ends it, a LF alone does not.
KorvaneData::IncomingFormat format() {
    KorvaneData::IncomingFormat f;
    f.file = QStringLiteral("fichier de formules");
    f.ends = KorvaneData::LineEnds::Cr;
    f.longestLine = 1024 * 1024;
    return f;
}

}  // namespace

// Cut as bytes, then decoded: one byte is one character in the code page.
QStringList LignesAllix(const QByteArray& bytes) {
    QStringList lines;
    KorvaneData::IncomingFile reader(format());
    reader.ForEachLine(bytes, [&](QByteArrayView line) { lines << reader.Text(line); });
    return lines;
}

bool EstFichierAllix(const QByteArray& bytes) {
    // Only the first line, up to its CR: its other lines are the reader's to refuse.
    QByteArray first = bytes.left(4096);
    if (first.startsWith("\xEF\xBB\xBF")) first.remove(0, 3);  // the reader's UTF-8 mark
    const qsizetype cr = first.indexOf('\r');
    const QString line = KorvaneFunctions::Codec::FromAnsi(cr < 0 ? first : first.left(cr));
    return mid(QStringView(line), 16, 4) == QLatin1String("|01|");
}

QList<AllixFormule> LireAllix(const QByteArray& bytes, const QString& name) {
    QBuffer in;
    in.setData(bytes);
    in.open(QIODevice::ReadOnly);
    return LireAllix(in, name);
}

bool EstFichierAllix(QIODevice& in) { return EstFichierAllix(in.peek(4096)); }

QList<AllixFormule> LireAllix(QIODevice& in, const QString& name) {
    QList<AllixFormule> out;
    KorvaneData::IncomingFormat f = format();
    if (!name.isEmpty()) f.file = name;
    KorvaneData::IncomingFile reader(f);
    // One byte is one character in the code page, and a blank is the same
    // byte: each line is cut and trimmed as bytes, and only the fields kept
    // are decoded (a line decoded whole cost a copy of every line).
    const auto text = [&reader](QByteArrayView b) { return reader.Text(b); };
    // A file names the same few hundred raw materials on thousands of lines:
    // each code and name decoded once, the lines sharing its text (looked up
    // by the line's own bytes, kept by a copy).
    QHash<QByteArray, QString> shared;
    const auto sharedText = [&](QByteArrayView b) -> const QString& {
        auto it = shared.find(QByteArray::fromRawData(b.data(), b.size()));
        if (it == shared.end()) it = shared.insert(b.toByteArray(), text(b));
        return *it;
    };
    reader.ForEachLine(in, [&](QByteArrayView line) {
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
            c.quantite = KorvaneFunctions::CSng(
                reader.Number(text(trimBlanks(mid(record, 84, 7))), QStringLiteral("Quantité"), "formule_mp", "pourcentmp"));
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
