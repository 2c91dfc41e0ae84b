/*
 * Writes text as upper-case hexadecimal and reads it back, XORing each windows-1252 byte with its
 * position and the byte count.
 */
#include "data/PendingShell.h"

#include "shell/AppState.h"
#include "shell/ErrorHandler.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>

namespace KorvaneMain {

namespace {
constexpr int K = 157;
}

QString HexScramble(const QString& text) {
    QStringEncoder enc("windows-1252");
    const QByteArray bytes = enc.encode(text);
    const int n = bytes.size();
    QString out;
    for (int p = 1; p <= n; ++p) {
        // Positions count from 1: "A" alone (0x41) gives 0x41 ^ 1 ^ 156 = 0xDC, written "DC".
        const int v = (static_cast<unsigned char>(bytes[p - 1]) ^ (n % K) ^ (K - (p % K))) & 0xFF;
        out += QStringLiteral("%1").arg(v, 2, 16, QLatin1Char('0')).toUpper();
    }
    return out;
}

QString HexUnscramble(const QString& hex) {
    const int n = (hex.size() + 1) / 2;
    QByteArray bytes;
    for (int p = 1; p <= n; ++p) {
        // toInt gives 0 for a pair that isn't hexadecimal, so bad input yields some byte, not an
        // error.
        const int b = hex.mid(2 * p - 2, 2).toInt(nullptr, 16);
        bytes.append(char((b ^ (K - p) ^ (n % K)) & 0xFF));
    }
    QStringDecoder dec("windows-1252");
    return dec.decode(bytes);
}

}  // namespace KorvaneMain
