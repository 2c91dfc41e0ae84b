#include "base/HexScramble.h"

#include <QHash>
#include <QStringDecoder>

#include <array>
#include <cmath>

namespace KorvaneFunctions {

namespace {

// The workstation's ANSI code page is Windows-1252: stored scrambles were made
// from its codes.
struct CodePage {
    std::array<QChar, 256> chars;
    QHash<QChar, uchar> codes;

    CodePage() {
        QStringDecoder decode("windows-1252");
        for (int b = 0; b < 256; ++b) {
            const char byte = char(b);
            const QString c = decode.decode(QByteArrayView(&byte, 1));
            chars[b] = c.size() == 1 ? c.at(0) : QChar(b);
            codes.insert(chars[b], uchar(b));
        }
    }
    uchar code(QChar c) const { return codes.value(c, uchar('?')); }
};

const CodePage& cp1252() {
    static const CodePage page;
    return page;
}

}  // namespace

QString HexScramble(const QString& text) {
    constexpr int K = HexScrambleKey;
    const int n = int(text.size());
    QString out;
    out.reserve(2 * n);
    for (int p = 1; p <= n; ++p) {
        // Both position terms are taken modulo K, so longer texts still come back.
        const int v = cp1252().code(text.at(p - 1)) ^ (n % K) ^ (K - p % K);
        out += QStringLiteral("%1").arg(v, 2, 16, QLatin1Char('0')).toUpper();
    }
    return out;
}

QString HexUnscramble(const QString& hex) {
    constexpr int K = HexScrambleKey;
    // Half the length, ties to even: a last lone digit is read only when that makes the count even.
    const int n = int(std::nearbyint(hex.size() / 2.0));
    QString out;
    out.reserve(n);
    for (int p = 1; p <= n; ++p) {
        // Read like a hexadecimal literal: up to the first character that is no digit.
        int b = 0;
        for (QChar c : QStringView(hex).mid(2 * p - 2, 2)) {
            const int d = c.unicode() < 128 ? QStringLiteral("0123456789abcdef").indexOf(c.toLower()) : -1;
            if (d < 0) break;
            b = b * 16 + d;
        }
        const int code = (b ^ (K - p % K) ^ (n % K)) & 0xFF;
        out += cp1252().chars[code];
    }
    return out;
}

}  // namespace KorvaneFunctions
