#include "labels/BarcodeTexts.h"

namespace KorvaneAppPrint {

namespace {
// Only ASCII digits: QChar::isDigit also accepts other scripts' digits.
bool allDigits(const QString& text) {
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}
}  // namespace

bool VerifEAN13(const QString& code) {
    if (code.size() != 13 || !allDigits(code)) return false;
    int sum = 0;
    for (int i = 0; i < 13; ++i) {
        const int digit = code.at(i).unicode() - '0';
        // Positions 2, 4 … 12 from the left weigh 3; the check digit weighs 1.
        sum += (i % 2 == 1 && i < 12) ? 3 * digit : digit;
    }
    return sum % 10 == 0;
}

QString CalcCleEAN(const QString& body) {
    if (body.isEmpty() || !allDigits(body)) return {};
    int sum = 0;
    int weight = 3;
    for (qsizetype i = body.size() - 1; i >= 0; --i) {
        sum = (sum + weight * (body.at(i).unicode() - '0')) % 10;
        weight = weight == 3 ? 1 : 3;
    }
    return QString::number(sum == 0 ? 0 : 10 - sum);
}

}  // namespace KorvaneAppPrint
