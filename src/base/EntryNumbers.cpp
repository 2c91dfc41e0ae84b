#include "base/EntryNumbers.h"

#include "base/Compat.h"
#include "base/TextUtils.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace KorvaneFunctions {

std::optional<double> ReadNumber(const QString& text) {
    static const QRegularExpression shape(QStringLiteral(
        "^[+-]?([0-9]{1,3}(?:[ \\x{00A0}\\x{202F}\\x{2009}][0-9]{3})+|[0-9]*)(?:[.,]([0-9]*))?(?:[eE][+-]?[0-9]+)?$"));
    const QString t = text.trimmed();
    const QRegularExpressionMatch m = shape.match(t);
    if (!m.hasMatch() || (m.capturedLength(1) == 0 && m.capturedLength(2) == 0)) return std::nullopt;
    QString plain;
    plain.reserve(t.size());
    for (const QChar c : t) {
        if (c.isSpace()) continue;
        plain += c == QLatin1Char(',') ? QLatin1Char('.') : c;
    }
    bool ok = false;
    const double d = plain.toDouble(&ok);
    if (!ok || !std::isfinite(d)) return std::nullopt;
    return d == 0 ? 0.0 : d;  // "-0" is 0
}

std::optional<double> NumberEntry(const QString& text, double minimum, double maximum) {
    const std::optional<double> d = ReadNumber(text);
    if (!d || *d < minimum || (maximum != 0 && *d >= maximum)) return std::nullopt;
    return d;
}

bool FitsSingle(const QString& text) {
    const std::optional<double> d = ReadNumber(text);
    return d && std::abs(*d) <= double(std::numeric_limits<float>::max());
}

std::optional<qint32> WholeEntry(const QString& text, qint64 minimum) {
    const std::optional<double> d = ReadNumber(text);
    if (!d || *d != std::trunc(*d)) return std::nullopt;
    if (*d < double(minimum) || *d > 2147483647.0) return std::nullopt;
    return qint32(*d);
}

}  // namespace KorvaneFunctions
