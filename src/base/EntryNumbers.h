#pragma once
// What an entry field holding a number accepts before a save: a number that
// the column it is saved to holds, and no sign where the field has none.
#include <QString>
#include <optional>

namespace KorvaneFunctions {

// The lowest value of a field that allows a sign.
constexpr qint64 AnySign = -2147483648LL;

// A typed number (either decimal separator, blanks around it ignored) as a
// whole number, halves to even; nothing when it is no number, lies below
// `minimum` or does not fit a 32-bit column.
std::optional<qint32> WholeEntry(const QString& text, qint64 minimum = 0);

// The same for a decimal column: nothing when it is no number, lies below
// `minimum`, or reaches `maximum` (0: no bound).
std::optional<double> NumberEntry(const QString& text, double minimum = 0, double maximum = 0);

// Whether a typed number (as IsNumeric reads it after Decimales) fits the
// single precision percentages are kept in: a figure beyond it overflows.
bool FitsSingle(const QString& text);

}  // namespace KorvaneFunctions
