// The print job's drawing operations: text boxes, pictures, lines, rectangles.
#include "print/ClsKorvanePrint.h"

#include "print/Barcodes.h"
#include "print/TextLayout.h"
#include "base/ErrorHandler.h"
#include "base/SettingsFiles.h"

#include <QFileInfo>
#include <QImageReader>

using KorvaneFunctions::Single;
using KorvaneFunctions::Propagate;
using KorvaneFunctions::Trap;

namespace {

// Raised when the file exists but QImageReader cannot decode it; a missing file raises
// Err::FileNotFound instead.
constexpr qint32 kInvalidPicture = 481;
// A picture's own size counts its pixels at 96 dpi, as the original's picture
// objects do for bitmaps.
constexpr double kMmPerImagePixel = 25.4 / 96.0;

}  // namespace

// Adds one text box to the current sheet and returns the size the caller left open: the fitted
// height if height is 0, otherwise the fitted width if width is 0, otherwise 0. Text that is empty
// once its variables are replaced returns 0 before a sheet is fetched or a label number is used.
Single ClsKorvanePrint::AddText(const QString& text, const QFont& font, Single x, Single y, Single width, Single height,
                                qint32 align, bool wordWrap, qint32 color) {
    const auto args = [&] { return KorvaneFunctions::ArgList{text, font.family(), x, y, width, height, align, wordWrap}; };
    return Trap("ClsKorvanePrint.AddText", Propagate, args, [&] {
        const QString t = ReplaceVariables(text);
        if (t.isEmpty()) return Single(0);
        Print::PrintSheet& sheet = currentSheet();
        m_LabelCount += 1;

        // Only a box given a width wraps; one without grows to its longest line.
        const bool wrap = wordWrap && width > 0;
        // A barcode family takes the symbol's own size, not the fallback font's.
        QSizeF fitted;
        if (Print::BarcodeFamily(font.family()) != Print::BarcodeKind::None) fitted = Print::BarcodeSize(t, font);
        // Reached for ordinary fonts, as a default QSizeF counts as empty, and also for a barcode
        // whose computed size is empty. A width of 0.0 measures without wrapping.
        if (fitted.isEmpty()) fitted = Print::MeasureText(t, font, wrap ? double(width) : 0.0);
        const Single fittedWidth = Single(fitted.width());
        const Single fittedHeight = Single(fitted.height());

        Print::PrintText box;
        box.number = m_LabelCount;
        box.text = t;
        box.font = font;
        box.color = KorvaneFunctions::ColorFromLong(color);
        box.align = align;
        box.wordWrap = wrap;
        const Single left = m_MarginX + m_PageOriginX + x;
        const Single top = m_MarginY + m_PageOriginY + y;
        // Each side falls back on its own: width 60 with height 0 keeps 60 and takes the measured
        // height.
        box.rect = QRectF(left, top, width > 0 ? width : fittedWidth, height > 0 ? height : fittedHeight);
        sheet.elements.emplace_back(std::move(box));

        // Height is tested first, so with both at 0 the caller gets the height and the fitted
        // width is not reported.
        if (height == 0) return fittedHeight;
        if (width == 0) return fittedWidth;
        return Single(0);
    });
}

void ClsKorvanePrint::AddImage(const QString& file, Single x, Single y, Single width, Single height) {
    Trap("ClsKorvanePrint.AddImage", Propagate, {file, x, y, width, height}, [&] {
        if (file.isEmpty()) return;
        Print::PrintSheet& sheet = currentSheet();
        m_ImageCount += 1;
        // The element exists from here on, hidden until its picture is loaded.
        sheet.elements.emplace_back(Print::PrintImage{m_ImageCount, QString(), QImage(), QRectF(), false});
        // The element is looked up again by index, because a reference may not survive growth of
        // the container.
        const size_t index = sheet.elements.size() - 1;

        const QString path = KorvaneFunctions::GetFilePath(ReplaceVariables(file), true);
        std::get<Print::PrintImage>(sheet.elements[index]).file = path;
        // A failure here or in decoding leaves the element on the sheet, still hidden, with its
        // number used.
        if (!QFileInfo::exists(path)) KorvaneFunctions::Raise(KorvaneFunctions::Err::FileNotFound, QStringLiteral("Fichier introuvable"));
        QImageReader reader(path);
        // Applies the orientation stored in the file, so a photo turned by 90 degrees has its
        // width and height already swapped when they are read below.
        reader.setAutoTransform(true);
        const QImage image = reader.read();
        if (image.isNull()) KorvaneFunctions::Raise(kInvalidPicture, QStringLiteral("Image non valide"));

        Print::PrintImage& picture = std::get<Print::PrintImage>(sheet.elements[index]);
        picture.image = image;
        const double ownWidth = image.width() * kMmPerImagePixel;
        const double ownHeight = image.height() * kMmPerImagePixel;
        // Proportions are not kept when only one side is given: a 960 x 480 pixel picture measures
        // 254 x 127 mm, and width 100 with height 0 draws it 100 x 127.
        picture.rect = QRectF(m_MarginX + m_PageOriginX + x, m_MarginY + m_PageOriginY + y,
                              width > 0 ? double(width) : ownWidth, height > 0 ? double(height) : ownHeight);
        picture.visible = true;
    });
}

void ClsKorvanePrint::AddLine(Single x1, Single y1, Single x2, Single y2, qint16 width, qint32 style) {
    const auto args = [&] { return KorvaneFunctions::ArgList{x1, y1, x2, y2, width, style}; };
    Trap("ClsKorvanePrint.AddLine", Propagate, args, [&] {
        Print::PrintSheet& sheet = currentSheet();
        m_LineCount += 1;
        // Both ends get the same offset, so the line keeps its length and slope wherever the
        // logical page sits.
        const Single ox = m_MarginX + m_PageOriginX, oy = m_MarginY + m_PageOriginY;
        sheet.elements.emplace_back(
            Print::PrintLine{m_LineCount, QPointF(ox + x1, oy + y1), QPointF(ox + x2, oy + y2), width, style});
    });
}

// Draws an unfilled outline as four separate line elements, which raises m_LineCount by four. The
// coordinates go on unshifted, since AddLine adds the margins and page origin; adding them here
// too would shift the rectangle twice.
void ClsKorvanePrint::AddRect(Single x1, Single y1, Single x2, Single y2, qint16 width, qint32 style) {
    Trap("ClsKorvanePrint.AddRect", Propagate, {x1, y1, x2, y2, width, style}, [&] {
        AddLine(x1, y1, x1, y2, width, style);  // left
        AddLine(x1, y1, x2, y1, width, style);  // top
        AddLine(x1, y2, x2, y2, width, style);  // bottom
        AddLine(x2, y1, x2, y2, width, style);  // right
    });
}
