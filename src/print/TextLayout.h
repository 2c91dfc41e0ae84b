#pragma once
// Text boxes are measured and broken into lines at one reference resolution,
// whatever the device they end up on. A screen at 96 dpi, a printer at 600 and
// a PDF would otherwise each hint and round glyph advances their own way, and a
// cell that fits on one line in the preview could wrap on paper, or the other
// way round, and move every row below it.
//
// The reference is a 1200 dpi logical device that has no pixels at all: fonts
// are resolved against it, unhinted and without kerning, so that advances are
// the outline's own advances scaled to 1200 dpi. Every text box is laid out there (QTextLayout)
// and drawn from that same layout under a scaling transform, so the glyph
// positions are the same on every device, and measuring needs no screen, no
// printer and no image: tests measure the same sizes offscreen.
#include <QFont>
#include <QPaintDevice>
#include <QPointF>
#include <QRawFont>
#include <QSizeF>
#include <QString>

#include <vector>

class QPainter;

namespace Print {

struct PrintText;

constexpr double ReferenceDpi = 1200.0;
constexpr double ReferenceDotsPerMm = ReferenceDpi / 25.4;

// The reference device (dpi only; it cannot be painted on).
const QPaintDevice* ReferenceDevice();

// The reference device's measures (an A4 portrait page at the reference
// resolution), for devices that record drawing at that resolution.
class ReferenceMetrics : public QPaintDevice {
protected:
    int metric(PaintDeviceMetric m) const override;
};

// The font as the engine lays it out: the same face and size, unhinted, not kerned.
QFont LayoutFont(const QFont& font);

// The size (mm) of the box that holds the text: as wide as its longest line
// and as tall as its lines when wrapWidthMm is 0 or less; otherwise broken at
// word boundaries to fit wrapWidthMm (a longer word overflows) and that wide.
// Lines end at CR LF, CR or LF; a tab advances to the next multiple of eight
// average character widths. The line height is the font's ascent + descent.
QSizeF MeasureText(const QString& text, const QFont& font, double wrapWidthMm);

// Draws a text box (clipped to its box, aligned in it). The painter's user
// space must be millimetres.
void DrawPrintText(QPainter& painter, const PrintText& box);
// The glyphs of a text box (not a barcode) as they stand on the sheet, for
// an output that writes glyphs itself: one run per line and font, positions
// on the baseline in reference dots from the sheet's origin. *clip tells
// whether the text overflows its box (and is drawn clipped to it).
struct PlacedRun {
    QRawFont font;
    std::vector<quint32> glyphs;
    std::vector<QPointF> positions;
    QString text;  // the line's characters
    // What each glyph reads as: the characters it was made from (a ligature
    // all of them, a box drawn for a character no font has that character);
    // empty for the further glyphs of one character.
    std::vector<QString> texts;
};
std::vector<PlacedRun> PlaceText(const PrintText& box, bool* clip);

// The same, on a painter whose user space is reference dots (the sheet's
// renderer draws a whole sheet in that one space).
void DrawPrintTextInDots(QPainter& painter, const PrintText& box);

}  // namespace Print
