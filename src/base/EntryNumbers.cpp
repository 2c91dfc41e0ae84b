#include "base/EntryNumbers.h"

#include "base/Compat.h"
#include "base/TextUtils.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace KorvaneFunctions {

namespace {

char16_t unit(QChar c) { return c.unicode(); }
// A byte past ASCII (a UTF-8 sequence's) is no figure, sign or blank.
char16_t unit(char c) { return char16_t(static_cast<unsigned char>(c)); }

// One reading for both widths of text: outside ASCII nothing is a figure,
// a sign or a blank, so a UTF-8 text reads as its UTF-16 form does.
template <typename View>
std::optional<double> plainDecimal(View text, bool typed) {
    const auto blank = [](char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); };
    qsizetype i = 0, end = text.size();
    if (typed) {
        while (i < end && blank(unit(text[i]))) ++i;
        while (end > i && blank(unit(text[end - 1]))) --end;
    }
    bool negative = false;
    if (i < end && (unit(text[i]) == u'-' || (typed && unit(text[i]) == u'+'))) negative = unit(text[i++]) == u'-';
    // The figures as one whole number and the count of decimals: exact while
    // it stays within 2^53 and the power of ten within 10^22, so one division
    // is the correctly rounded value.
    quint64 figures = 0;
    int digits = 0, decimals = 0;
    bool point = false, anyFigure = false;
    for (; i < end; ++i) {
        const char16_t c = unit(text[i]);
        if (c >= u'0' && c <= u'9') {
            anyFigure = true;
            if (figures != 0 || c != u'0') {
                if (++digits > 15) return std::nullopt;
                figures = figures * 10 + (c - u'0');
            }
            if (point) ++decimals;
            continue;
        }
        if (point || !(c == u'.' || (typed && c == u','))) return std::nullopt;
        point = true;
    }
    static constexpr double kTens[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                       1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    // No figure at all ("", "-", "."): the grammar's to refuse.
    if (!anyFigure || decimals > 22) return std::nullopt;
    const double x = double(figures) / kTens[decimals];
    // A typed "-0" is 0; a driver's "-0.0" stays what toDouble makes of it.
    if (!negative || (typed && x == 0)) return x;
    return -x;
}

}  // namespace

std::optional<double> PlainDecimal(QStringView text, bool typed) { return plainDecimal(text, typed); }

std::optional<double> PlainDecimal(QByteArrayView text, bool typed) { return plainDecimal(text, typed); }

double DoubleOf(const QVariant& value) {
    if (value.typeId() == QMetaType::QString)
        if (const std::optional<double> d = PlainDecimal(*static_cast<const QString*>(value.constData()), false)) return *d;
    return value.toDouble();
}

std::optional<double> ReadNumber(const QString& text) {
    if (const std::optional<double> d = PlainDecimal(text, true)) return d;
    return ReadNumberByGrammar(text);
}

std::optional<double> ReadNumberByGrammar(const QString& text) {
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
