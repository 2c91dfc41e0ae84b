#pragma once
// How the dialogs read the values of any kind their callers hand them.
#include <QDateTime>
#include <QStringList>
#include <QVariant>
#include <optional>

namespace KorvaneFunctions {

// The value as a date-time: a date-time, a date (at midnight), a number (a
// date serial), or a text that reads as one ("dd/mm/yyyy", with " hh:nn" or
// " hh:nn:ss" after it, or the ISO form). Nothing for anything else.
std::optional<QDateTime> DateTimeValue(const QVariant& value);

// The value as a list of texts when it holds a list (each element in its text
// form); nothing when it is no list.
std::optional<QStringList> TextListValue(const QVariant& value);

}  // namespace KorvaneFunctions
