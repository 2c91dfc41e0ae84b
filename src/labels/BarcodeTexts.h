#pragma once
// The texts behind the barcodes of the feed labels. Stateless: the check
// routines never fail, they answer no or ''.
#include <QDate>
#include <QString>

namespace Labels {

// Yes when the code is exactly 13 digits whose EAN-13 check digit (the last)
// is right; no for anything else (blanks, signs, 12 or 14 characters).
bool VerifEAN13(const QString& code);
// The check digit of a body of digits, weighted 3, 1, 3… from the right: the
// EAN-13 digit of a 12-digit body, the GTIN-14 digit of a 13-digit one.
// '' for an empty body or one holding anything but 0-9.
QString CalcCleEAN(const QString& body);

// The EAN-13 code of a formula: the site prefix (setting "EANPrefixe"), the
// identifier filling 11 characters with it, the quantity code ("0" for bulk,
// packaging 0; else the code of the packed quantity in kg) and the check
// digit. '' without prefix, without quantity code (with a status message) or
// when the body is not 12 characters.
QString CalcEAN13(qint32 idformule, qint32 packaging, qint32 quantite);

// The GS1 data read by people: "(01)" GTIN-14 when there is a code, "(15)"
// yymmdd, "(3100)" six digits of kg when above 0, "(10)" the batch text when
// there is one.
QString TexteGS128(const QString& code, qint32 poids, const QDate& date, const QString& lot);
// The same data as a Code 128 font string: start C, pairs of digits in set C,
// then set B from the first pair that is not two digits, check character and
// stop. No FNC1 in the string.
QString CodeGS128(const QString& code, qint32 poids, const QDate& date, const QString& lot);
// The 15 characters of an EAN-13 font for a valid code; '' otherwise.
QString CodeEAN13(const QString& code);

}  // namespace Labels
