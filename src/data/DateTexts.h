#pragma once
// Stored date texts ("yyyymmddHhNn" and its shorter forms) and the literals
// written into SQL text: quoted texts and decimal numbers.
#include "data/Dialect.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace KorvaneData {

// The date read from a text that is no date.
QDateTime FallbackDate();

// d written with the first n characters of "yyyymmddHhNn" (12: date-time, 8: date).
QString DateToStr(const QDateTime& d, quint8 n = 12);
// A stored date text of 4, 6, 8, 10, 12 or 14 digits; anything else is 1 January 2000.
QDateTime StrToDate(const QVariant& value);
// The stored date written with a display pattern ("dd/mm/yyyy Hh:Nn", "d mmmm yyyy"...);
// empty when the value is no date.
QString StrToFormat(const QVariant& value, const QString& pattern);
bool IsStrDate(const QVariant& value);

// The value as text, escaped for use between single quotes in SQL text that is
// stored or shown (values sent to the server are bound, not escaped): quotes
// doubled, and on MySQL backslashes doubled too. A NULL fails.
QString SQLEsc(const QVariant& value, const KorvaneData::Dialect& dialect = KorvaneData::CurrentDialect());
// A number as SQL text: "." as decimal separator whatever the workstation uses.
QString SQLDec(const QVariant& value);

// The text form of a value (KorvaneFunctions::CStr: numbers in the workstation's decimal
// convention); the empty text for NULL.
QString ValueText(const QVariant& value);
// The whole number of a value (KorvaneFunctions::CLng, halves to even); 0 for NULL.
qint32 ValueWhole(const QVariant& value);

}  // namespace KorvaneData
