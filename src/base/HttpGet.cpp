#include "base/HttpGet.h"

#include "base/Platform.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include <cmath>

namespace KorvaneFunctions {

QByteArray HTTPGetBytes(const QString& address, const QString& userAgent, bool processEvents) {
    KorvaneFunctions::HttpResult r = KorvaneFunctions::SysHttp().get(address, userAgent, HttpTimeoutMs, processEvents);
    return r.ok ? r.body : QByteArray();
}

namespace {

QString bodyText(const HttpResult& r, HttpText text) {
    QStringDecoder dec(text == HttpText::Utf8 ? "UTF-8" : "windows-1252");
    return r.ok ? QString(dec.decode(r.body)) : QString();
}

}  // namespace

QString HTTPGet(const QString& address, const QString& userAgent, bool processEvents, HttpText text) {
    return bodyText(SysHttp().get(address, userAgent, HttpTimeoutMs, processEvents), text);
}

QString HTTPGet(const QString& address, const QString& userAgent, bool processEvents, HttpOutcome& outcome) {
    const HttpResult r = SysHttp().get(address, userAgent, HttpTimeoutMs, processEvents);
    outcome = r.ok ? HttpOutcome::Answered : r.requestSent ? HttpOutcome::Unanswered : HttpOutcome::Unsent;
    return bodyText(r, HttpText::Ansi);
}

namespace {

// The hexadecimal text through the numeric format "00000000": a text that reads
// as a decimal number (digits, or digits with one exponent letter E or D, such
// as "1E5") becomes that number with at least eight digits; any other stays.
QString formatEightDigits(const QString& hex) {
    static const QRegularExpression decimal(QStringLiteral("^([0-9]+)(?:[ED]([0-9]+))?$"));
    const QRegularExpressionMatch m = decimal.match(hex);
    if (!m.hasMatch()) return hex;
    QString digits = m.captured(1);
    if (m.hasCaptured(2)) {
        // Past the largest double the number cannot be formed; the text is kept
        // so that the workstation still has an identifier.
        bool ok = false;
        const double v = hex.toLatin1().replace('D', 'E').toDouble(&ok);
        if (!ok || std::isinf(v)) return hex;
        digits += QString(m.captured(2).toInt(), QLatin1Char('0'));
    }
    while (digits.size() > 1 && digits.startsWith(QLatin1Char('0'))) digits.remove(0, 1);
    return digits.rightJustified(8, QLatin1Char('0'));
}

}  // namespace

QString GetMachineID() {
    // The first eight hexadecimal digits of the installation's identifier stand
    // for the volume serial number, written as Hex() writes it (no leading zeros).
    QString serial;
    auto isHex = [](QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); };
    for (QChar c : KorvaneFunctions::SysMachine().machineIdSource().trimmed()) {
        if (serial.size() == 8 || !isHex(c)) break;
        serial += c.toUpper();
    }
    if (serial.isEmpty()) return QStringLiteral("0");
    while (serial.size() > 1 && serial.startsWith(QLatin1Char('0'))) serial.remove(0, 1);
    const QString text = formatEightDigits(serial);
    return text.left(4) + QLatin1Char('-') + text.right(4);
}

}  // namespace KorvaneFunctions
