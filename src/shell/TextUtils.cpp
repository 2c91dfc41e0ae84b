/*
 * Prepares text for number parsing and for query strings, working on copies and reporting no error
 * to the caller.
 */
#include "shell/TextUtils.h"

#include "shell/AppState.h"

#include <QStringEncoder>

namespace KorvaneFunctions {

// Grouping marks are not removed: with a comma as separator, "1.234,5" becomes "1,234,5".
QString Decimales(const QString& text) {
    QString s = text;
    s.replace(QLatin1Char('.'), DecimalSeparator);
    s.replace(QLatin1Char(','), DecimalSeparator);
    return s;
}

// "é" (E9 in the code page) gives "%E9" and a space "%20", hence three places reserved per
// character.
QString URLEncode(const QString& text) {
    QString out;
    out.reserve(text.size() * 3);
    for (QChar c : text) {
        const ushort u = c.unicode();
        if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9')) {
            out += c;
            continue;
        }
        QStringEncoder enc("windows-1252", QStringEncoder::Flag::Stateless);
        QByteArray b = enc.encode(QString(c));
        if (enc.hasError() || b.size() != 1) {
            out += c;  // not in the code page: left as it is
            continue;
        }
        out += QStringLiteral("%%1").arg(uchar(b[0]), 2, 16, QLatin1Char('0')).toUpper();
    }
    return out;
}

}  // namespace KorvaneFunctions
