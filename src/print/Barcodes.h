#pragma once
// Text printed in a barcode font family is drawn as real bars: the workstation
// needs no barcode font. The font string is decoded back to the symbol's data
// and the symbol is drawn with zint, with its human-readable text and quiet
// zones, at a size that follows the font size.
#include <QFont>
#include <QSizeF>
#include <QString>

class QPainter;

namespace Print {

struct PrintText;

enum class BarcodeKind { None, Ean13, Code128 };

// The kind of barcode a font family stands for: an "EAN13" family (blanks,
// dashes and case ignored) or a "128" family; None for any other font.
BarcodeKind BarcodeFamily(const QString& family);

// The 13 digits of an EAN-13 font string ("3HGKLMA*aaecfe+"); '' when the
// string is not one or its check digit is wrong.
QString DecodeEan13Font(const QString& text);

// The data of a Code 128 font string (start, set C pairs, set B characters,
// check character, stop); '' when the string is malformed or its check
// character is wrong.
QString DecodeCode128Font(const QString& text);

// The data split into its GS1 application identifiers, bracketed for the
// encoder ("[01]…[15]…"); '' when the data does not read as the identifiers
// the labels use.
QString Gs1Bracketed(const QString& data);

// The size (mm) the symbol takes for this text and font, quiet zones and
// human-readable text included; empty when the text is not a symbol.
QSizeF BarcodeSize(const QString& text, const QFont& font);

// Draws the box as a symbol in its rectangle's top left corner. False (and
// nothing drawn) when the font is no barcode family or the text is no symbol.
bool DrawBarcode(QPainter& painter, const PrintText& box);

}  // namespace Print
