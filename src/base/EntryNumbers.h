#pragma once
// What an entry field holding a number accepts before a save: a number that
// the column it is saved to holds, and no sign where the field has none.
#include <QByteArrayView>
#include <QString>
#include <QVariant>
#include <optional>

namespace KorvaneFunctions {

// The lowest value of a field that allows a sign.
constexpr qint64 AnySign = -2147483648LL;

// The one reader of a number a user types: blanks around, a sign, figures
// grouped by three with any kind of space ("1 000", "1\u00A0000"), a decimal
// comma or point, an exponent. Nothing for any other text: hexadecimal
// ("&H10", "0x10"), "NaN", infinity, other scripts' figures, two separators,
// a lone "," or only blanks.
std::optional<double> ReadNumber(const QString& text);

// The same reader through the grammar alone, without the shortcut below.
std::optional<double> ReadNumberByGrammar(const QString& text);

// The plain decimals most numbers are ("12", "-0,125", " 3.5 "): a sign,
// figures, one decimal comma or point, at most 15 significant figures and
// 22 decimals, read exactly (the correctly rounded double) without the
// grammar. Nothing for any other text: the full reader decides those.
// `typed`: what ReadNumber reads (blanks around, "+", a comma); otherwise
// the text a driver gives for a decimal column ("-12.5").
std::optional<double> PlainDecimal(QStringView text, bool typed);
// The same reading of a text in UTF-8 (a driver's own bytes).
std::optional<double> PlainDecimal(QByteArrayView text, bool typed);

// A column's value as a double, as QVariant::toDouble gives it: a decimal's
// text (MariaDB's driver gives decimals as text) read without a detour
// through QString::toDouble when it is a plain decimal.
double DoubleOf(const QVariant& value);

// A typed number as a whole number; nothing when it is no number, has a
// fraction (never rounded), lies below `minimum` or does not fit a 32-bit
// column.
std::optional<qint32> WholeEntry(const QString& text, qint64 minimum = 0);

// The same for a decimal column: nothing when it is no number, lies below
// `minimum`, or reaches `maximum` (0: no bound).
std::optional<double> NumberEntry(const QString& text, double minimum = 0, double maximum = 0);

// Whether a typed number (as IsNumeric reads it after Decimales) fits the
// single precision percentages are kept in: a figure beyond it overflows.
bool FitsSingle(const QString& text);

}  // namespace KorvaneFunctions
