// The display list drawn on a raster device (what the preview shows): the
// same routine as for PDF, at the device's own resolution.
#include "PrintFixture.h"
#include "SheetImage.h"

#include "print/PrintRenderer.h"
#include "print/TextLayout.h"

#include <QPainter>

using qvtest::PrintTest;

using qvtest::renderAt;

namespace {

// Ink (not white) inside a rectangle given in millimetres.
QRectF inkBounds(const QImage& image, const QRectF& areaMm, int dpi) {
    const double k = dpi / 25.4;
    const QRect area = QRectF(areaMm.topLeft() * k, areaMm.bottomRight() * k).toAlignedRect() & image.rect();
    int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(image.pixel(x, y)) < 160) {
                left = qMin(left, x);
                right = qMax(right, x);
                top = qMin(top, y);
                bottom = qMax(bottom, y);
            }
    if (right < 0) return {};
    return QRectF(left / k, top / k, (right - left + 1) / k, (bottom - top + 1) / k);
}

}  // namespace

// A text keeps its measured width at any resolution, stays inside its box,
// and is clipped to it when the box is smaller.
TEST_F(PrintTest, RasterRenderingFollowsTheLayout) {
    start();
    job.NewPage();
    const QFont f = arial(12);
    const QString word = "Quiverton";
    const float width = job.AddText(word, f, 20, 20, 0, 10);
    job.AddText("Texte beaucoup trop long pour sa boîte", f, 20, 40, 30, 0);
    job.AddLine(20, 60, 120, 60, 2, 1);

    for (int dpi : {96, 300}) {
        SCOPED_TRACE(dpi);
        const QImage image = renderAt(sheet(1), dpi);
        const double px = 25.4 / dpi;

        const QRectF ink = inkBounds(image, QRectF(15, 15, 100, 20), dpi);
        ASSERT_FALSE(ink.isEmpty());
        EXPECT_NEAR(ink.left(), 20, 3 * px);
        EXPECT_NEAR(ink.right(), 20 + width, 3 * px);
        EXPECT_GE(ink.top(), 20);
        EXPECT_LE(ink.bottom(), 30);

        const QRectF clipped = inkBounds(image, QRectF(15, 35, 150, 15), dpi);
        EXPECT_NEAR(clipped.left(), 20, 3 * px);
        EXPECT_LE(clipped.right(), 50 + px);  // nothing beyond the 30 mm box

        const QRectF line = inkBounds(image, QRectF(10, 55, 150, 10), dpi);
        EXPECT_NEAR(line.left(), 20, 2 * px + 0.3);
        EXPECT_NEAR(line.right(), 120, 2 * px + 0.3);
        EXPECT_NEAR(line.center().y(), 60, 2 * px);
    }
}
