#pragma once
// TrueType fonts cut down to the glyphs a document uses, for embedding: the
// glyph numbers stay as they are (a PDF addresses glyphs by number), the
// outlines and metrics of every other glyph are left out.
#include <QByteArray>
#include <QRawFont>

#include <set>
#include <vector>

namespace Print {

struct TrueTypeFacts {
    bool ok = false;            // the font has TrueType outlines that can be read
    int unitsPerEm = 1000;
    int ascender = 0, descender = 0;  // font units
    int xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    std::vector<quint16> advances;   // font units, by glyph
};

// What a PDF's font description needs of the font.
TrueTypeFacts ReadTrueTypeFacts(const QRawFont& font);

// A TrueType file holding the given glyphs (and the glyphs they are made of,
// and glyph 0); empty when the font's tables cannot be read.
QByteArray SubsetTrueType(const QRawFont& font, const std::set<quint32>& glyphs);

}  // namespace Print
