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
    // The last character must be the check digit of the twelve before it (and a
    // body that is not all digits has none).
    return code.size() == 13 && CalcCleEAN(code.left(12)) == code.right(1);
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
