#pragma once
// The texts behind the barcodes of the feed labels. Stateless: the check
// routines never fail, they answer no or ''.
#include <QString>

namespace KorvaneAppPrint {

// Yes when the code is exactly 13 digits whose EAN-13 check digit (the last)
// is right; no for anything else (blanks, signs, 12 or 14 characters).
bool VerifEAN13(const QString& code);
// The check digit of a body of digits, weighted 3, 1, 3… from the right: the
// EAN-13 digit of a 12-digit body, the GTIN-14 digit of a 13-digit one.
// '' for an empty body or one holding anything but 0-9.
QString CalcCleEAN(const QString& body);

}  // namespace KorvaneAppPrint
