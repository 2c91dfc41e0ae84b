#pragma once
// Stored date texts ("yyyymmddHhNn" and its shorter forms) and the literals
// written into SQL text: quoted texts and decimal numbers.
#include "data/SqlDialectKind.h"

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

// The value as text, escaped for use between single quotes in SQL on the given
// dialect (MySQL also escapes backslashes; SQLite and PostgreSQL only double quotes).
QString SQLEsc(const QVariant& value, SqlDialectKind dialect);
// The same for the dialect of the current connection.
QString SQLEsc(const QVariant& value);
// A number as SQL text: "." as decimal separator whatever the workstation uses.
QString SQLDec(const QVariant& value);

// The plain text form a value takes when written into a text (numbers in the
// workstation's decimal convention, no thousands separators).
QString ValueText(const QVariant& value);

}  // namespace KorvaneData
