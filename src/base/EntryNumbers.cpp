#include "base/EntryNumbers.h"

#include "base/Compat.h"
#include "base/TextUtils.h"

#include <cmath>
#include <limits>

namespace KorvaneFunctions {

std::optional<double> NumberEntry(const QString& text, double minimum, double maximum) {
    const QString t = Decimales(text.trimmed());
    if (t.isEmpty() || !KorvaneFunctions::IsNumeric(t)) return std::nullopt;
    const double d = KorvaneFunctions::CDbl(t);
    if (!std::isfinite(d) || d < minimum || (maximum != 0 && d >= maximum)) return std::nullopt;
    return d;
}

bool FitsSingle(const QString& text) {
    const QString t = Decimales(text);
    return KorvaneFunctions::IsNumeric(t) && std::abs(KorvaneFunctions::CDbl(t)) <= double(std::numeric_limits<float>::max());
}

std::optional<qint32> WholeEntry(const QString& text, qint64 minimum) {
    const std::optional<double> d = NumberEntry(text, std::numeric_limits<double>::lowest());
    if (!d) return std::nullopt;
    // The default rounding mode takes halves to the even neighbour.
    const double whole = std::nearbyint(*d);
    if (whole < double(minimum) || whole > 2147483647.0) return std::nullopt;
    return qint32(whole);
}

}  // namespace KorvaneFunctions
