#include "formulas/AllixFile.h"

#include "base/KvError.h"
#include "base/TextUtils.h"

#include <QFile>
#include <QStringDecoder>

#include <cmath>

namespace Formulas {

namespace {

// VB's Trim: blanks only, not tabs.
QString trimBlanks(const QString& s) {
    qsizetype a = 0, b = s.size();
    while (a < b && s.at(a) == QLatin1Char(' ')) ++a;
    while (b > a && s.at(b - 1) == QLatin1Char(' ')) --b;
    return s.mid(a, b - a);
}

// Mid$ with a 1-based start; past the end gives "".
QString mid(const QString& s, qsizetype start, qsizetype length = -1) {
    if (start - 1 >= s.size()) return QString();
    return s.mid(start - 1, length);
}

}  // namespace

QStringList LignesAllix(const QByteArray& bytes) {
    QStringDecoder decode("windows-1252");
    const QString text = decode(bytes);
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) != QLatin1Char('\r')) continue;
        lines << text.mid(start, i - start);
        if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n')) ++i;
        start = i + 1;
    }
    if (start < text.size()) lines << text.mid(start);
    return lines;
}

bool EstFichierAllix(const QByteArray& bytes) {
    const QStringList lines = LignesAllix(bytes.left(4096));
    return !lines.isEmpty() && mid(lines.first(), 16, 4) == QLatin1String("|01|");
}

QList<AllixFormule> LireAllix(const QByteArray& bytes) {
    QList<AllixFormule> out;
    for (const QString& line : LignesAllix(bytes)) {
        const QString type = mid(line, 17, 2);
        const QString text = trimBlanks(mid(line, 20));
        if (type == QLatin1String("01")) {
            AllixFormule f;
            f.codeFormulation = trimBlanks(mid(line, 1, 15));
            f.code = text;
            out << f;
            continue;
        }
        // Records before the first header belong to no formula.
        if (out.isEmpty()) continue;
        AllixFormule& f = out.last();
        if (type == QLatin1String("03")) {
            f.nom = text;
        } else if (type == QLatin1String("11")) {
            f.dateHeure = text.left(16);
        } else if (type == QLatin1String("15")) {
            AllixComposant c;
            c.code = trimBlanks(mid(text, 1, 15));
            c.nom = trimBlanks(mid(text, 33, 50));
            const QString quantity = KorvaneFunctions::Decimales(trimBlanks(mid(text, 84, 7)));
            c.quantite = KorvaneFunctions::CSng(quantity);  // 13 when it is no number
            f.composants << c;
        }
    }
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
