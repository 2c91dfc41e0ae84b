#pragma once
// Shared text, list and number utilities.
#include <QString>

namespace KorvaneFunctions {

// Every "." and "," replaced by DecimalSeparator, before a text is read as a number.
QString Decimales(const QString& text);
// Query-value encoding: everything but A-Z, a-z, 0-9 as %XX of its Windows-1252 code.
QString URLEncode(const QString& text);

}  // namespace KorvaneFunctions
