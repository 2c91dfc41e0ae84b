#include "formulas/AllixFile.h"

#include "base/Compat.h"
#include "base/KvError.h"
#include "base/TextUtils.h"

#include <QFile>

#include <cmath>

namespace Formulas {

namespace {

// VB's Trim: blanks only, not tabs.
QStringView trimBlanks(QStringView s) {
    qsizetype a = 0, b = s.size();
    while (a < b && s.at(a) == QLatin1Char(' ')) ++a;
    while (b > a && s.at(b - 1) == QLatin1Char(' ')) --b;
    return s.sliced(a, b - a);
}

// Mid$ with a 1-based start; past the end gives "".
QStringView mid(QStringView s, qsizetype start, qsizetype length = -1) {
    if (start - 1 >= s.size()) return {};
    return s.mid(start - 1, length);
}

// Each line of the file (its bytes or its decoded text), as a view into it:
// a file of thousands of formulas is cut without a copy of each line.
template <typename View, typename Char, typename F>
void forEachLine(View text, Char cr, Char lf, F&& f) {
    qsizetype start = 0;
    for (;;) {
        const qsizetype end = text.indexOf(cr, start);
        if (end < 0) break;
        f(text.sliced(start, end - start));
        start = end + 1;
        if (start < text.size() && text.at(start) == lf) ++start;
    }
    if (start < text.size()) f(text.sliced(start));
}

// Byte by byte through the code page's table: the general decoder took
// longer than the rest of the file's reading.
QString decoded(const QByteArray& bytes) { return KorvaneFunctions::Codec::FromAnsi(bytes); }

}  // namespace

QStringList LignesAllix(const QByteArray& bytes) {
    QStringList lines;
    forEachLine(QStringView(decoded(bytes)), QLatin1Char('\r'), QLatin1Char('\n'), [&](QStringView line) { lines << line.toString(); });
    return lines;
}

bool EstFichierAllix(const QByteArray& bytes) {
    const QStringList lines = LignesAllix(bytes.left(4096));
    return !lines.isEmpty() && mid(lines.first(), 16, 4) == QLatin1String("|01|");
}

QList<AllixFormule> LireAllix(const QByteArray& bytes) {
    QList<AllixFormule> out;
    // Decoded a line at a time: the whole file decoded at once took twice its
    // size in fresh memory, whose first writes cost more than the decoding.
    forEachLine(QByteArrayView(bytes), '\r', '\n', [&](QByteArrayView raw) {
        const QString text = KorvaneFunctions::Codec::FromAnsi(raw);
        const QStringView line(text);
        const QStringView type = mid(line, 17, 2);
        const QStringView record = trimBlanks(mid(line, 20));
        if (type == QLatin1String("01")) {
            AllixFormule f;
            f.codeFormulation = trimBlanks(mid(line, 1, 15)).toString();
            f.code = record.toString();
            out << f;
            return;
        }
        // Records before the first header belong to no formula.
        if (out.isEmpty()) return;
        AllixFormule& f = out.last();
        if (type == QLatin1String("03")) {
            f.nom = record.toString();
        } else if (type == QLatin1String("11")) {
            f.dateHeure = record.left(16).toString();
        } else if (type == QLatin1String("15")) {
            AllixComposant c;
            c.code = trimBlanks(mid(record, 1, 15)).toString();
            c.nom = trimBlanks(mid(record, 33, 50)).toString();
            const QString quantity = KorvaneFunctions::Decimales(trimBlanks(mid(record, 84, 7)).toString());
            c.quantite = KorvaneFunctions::CSng(quantity);  // 13 when it is no number
            f.composants << c;
        }
    });
    return out;
}

QByteArray ContenuFichier(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) KorvaneFunctions::Raise(KorvaneFunctions::Err::FileNotFound, QStringLiteral("Fichier introuvable : ") + path);
    return f.readAll();
}

QString CleTri(double pourcent) {
    const double scaled = KorvaneFunctions::Round(pourcent * 1000);
    // Only a sum of absurd quantities leaves the whole numbers.
    const QString n = std::abs(scaled) < 9e15 ? QString::number(qint64(scaled)) : QString::number(scaled, 'f', 0);
    return (QStringLiteral("000000") + n).right(6);
}

double TotalArrondi(KorvaneFunctions::Single total) {
    return KorvaneFunctions::Round(KorvaneFunctions::CDbl(KorvaneFunctions::CStr(total)), 3);
}

}  // namespace Formulas
