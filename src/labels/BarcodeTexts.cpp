/*
 * Builds the texts behind product labels: EAN-13 numbers with their check digit, the GS1 data
 * line, and the character strings that a barcode font turns into bars. One check-digit routine
 * serves the making and checking of EAN codes and the GS1 line. The readable GS1 text and the Code
 * 128 string come from the same data builder, so they carry the same content.
 */
#include "labels/BarcodeTexts.h"
#include "base/Status.h"

#include "base/Services.h"
#include "data/SiteSettings.h"
#include "data/SqlRunner.h"

namespace Labels {

namespace {
// Only ASCII digits: QChar::isDigit also accepts other scripts' digits.
bool allDigits(const QString& text) {
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

// The GS1 data with the identifiers written as given ("(01)" or "01").
QString gs1Data(const QString& code, qint32 poids, const QDate& date, const QString& lot, bool lisible) {
    auto ia = [lisible](const char* id) { return lisible ? QStringLiteral("(%1)").arg(QLatin1String(id)) : QString::fromLatin1(id); };
    QString out;
    if (!code.isEmpty()) {
        // Twelve digits behind a zero, then a fresh check digit, make the 14 digits of a GTIN. The
        // leading zero adds nothing to the sum, so the check digit equals that of the EAN-13.
        const QString gtin = QStringLiteral("0") + code.left(12);
        out += ia("01") + gtin + CalcCleEAN(gtin);
    }
    out += ia("15") + date.toString(QStringLiteral("yyMMdd"));
    // Padded to six digits, 1250 becoming "001250"; values up to 999999 fit.
    if (poids > 0) out += ia("3100") + (QStringLiteral("00000") + QString::number(poids)).right(6);
    // The lot has no fixed length, so it comes last, where no separator is needed to mark its end.
    if (!lot.isEmpty()) out += ia("10") + lot;
    return out;
}

// A Code 128 symbol value as its font character.
QChar code128Symbol(int v) { return QChar(v < 95 ? v + 32 : v + 105); }
int code128Index(QChar c) { return c.unicode() < 127 ? c.unicode() - 32 : c.unicode() - 105; }

// Left-half sets of digits 2 to 7 by the first digit: 'A' odd, 'B' even parity.
const char* const kParites[10] = {"AAAAAA", "AABABB", "AABBAB", "AABBBA", "ABAABB", "ABBAAB", "ABBBAA", "ABABAB", "ABABBA", "ABBABA"};
}  // namespace

bool VerifEAN13(const QString& code) {
    // The last character must be the check digit of the twelve before it (and a
    // body that is not all digits has none).
    return code.size() == 13 && CalcCleEAN(code.left(12)) == code.right(1);
}

QString CalcCleEAN(const QString& body) {
    if (body.isEmpty() || !allDigits(body)) return {};
    int sum = 0;
    // Weights 3 and 1 alternate from the right, so the length of the body does not matter. For
    // 123456789012 the sum is 92, which leaves 2, and the check digit is 8.
    int weight = 3;
    for (qsizetype i = body.size() - 1; i >= 0; --i) {
        sum = (sum + weight * (body.at(i).unicode() - '0')) % 10;
        weight = weight == 3 ? 1 : 3;
    }
    return QString::number(sum == 0 ? 0 : 10 - sum);
}

QString CalcEAN13(qint32 idformule, qint32 packaging, qint32 quantite) {
    const QString prefixe = KorvaneData::GetBaseOption(QStringLiteral("EANPrefixe"), QString());
    if (prefixe.isEmpty()) return {};
    const qsizetype n = 11 - prefixe.size();
    QString body = prefixe;
    // Pads the number so that prefix and number fill 11 digits: prefix "1234567" and 42 give
    // "12345670042". The quantity code is the twelfth.
    if (n > 0) body += (QString(n, QLatin1Char('0')) + QString::number(idformule)).right(n);
    QString codeQuantite = QStringLiteral("0");
    if (packaging != 0) {
        codeQuantite = KorvaneData::GetField(QStringLiteral("formule_code_quantite"), QStringLiteral("code"), QStringLiteral("quantite"),
                                             quantite, QString())
                           .toString();
        if (codeQuantite.isEmpty()) {
            KorvaneFunctions::StatusText(QStringLiteral("Le code quantité EAN n'est pas défini pour la quantité ") + QString::number(quantite), 6, 10000);
            return {};
        }
    }
    body += codeQuantite;
    // A quantity code of several digits or too long a prefix misses the length of 12 and gives an
    // empty result.
    return body.size() == 12 ? body + CalcCleEAN(body) : QString();
}

QString TexteGS128(const QString& code, qint32 poids, const QDate& date, const QString& lot) {
    return gs1Data(code, poids, date, lot, true);
}

QString CodeGS128(const QString& code, qint32 poids, const QDate& date, const QString& lot) {
    const QString data = gs1Data(code, poids, date, lot, false);
    // Symbol 105 starts in set C, where one symbol holds two digits.
    QString out(code128Symbol(105));
    qsizetype i = 0;
    auto chiffre = [&](qsizetype k) { return data.at(k) >= QLatin1Char('0') && data.at(k) <= QLatin1Char('9'); };
    while (i < data.size()) {
        if (i + 1 < data.size() && chiffre(i) && chiffre(i + 1)) {
            out += code128Symbol((data.at(i).unicode() - '0') * 10 + data.at(i + 1).unicode() - '0');
            i += 2;
            continue;
        }
        // Set B for the rest; it never goes back to set C.
        out += code128Symbol(100);
        // In set B a character's value is its code less 32, which the font maps back to the same
        // character, so printable ASCII is copied unchanged.
        out += data.mid(i);
        break;
    }
    // The start symbol counts once, each later one times its position. For the pairs 15, 24, 01,
    // 31: 105 + 15 + 48 + 3 + 124 = 295, and 295 % 103 = 89.
    int somme = 105;
    for (qsizetype p = 1; p < out.size(); ++p) somme += int(p) * code128Index(out.at(p));
    out += code128Symbol(somme % 103);
    out += code128Symbol(106);
    return out;
}

QString CodeEAN13(const QString& code) {
    if (!VerifEAN13(code)) return {};
    const int premier = code.at(0).unicode() - '0';
    QString out = code.left(1);
    for (int k = 1; k <= 6; ++k) {
        const int d = code.at(k).unicode() - '0';
        // The first digit picks the letter set of the next six: 1234567890128 gives
        // "1CDOFQR*ijabci+".
        out += QChar((kParites[premier][k - 1] == 'A' ? 65 : 75) + d);
    }
    out += QLatin1Char('*');
    for (int k = 7; k <= 12; ++k) out += QChar(97 + code.at(k).unicode() - '0');
    out += QLatin1Char('+');
    return out;
}

}  // namespace Labels
