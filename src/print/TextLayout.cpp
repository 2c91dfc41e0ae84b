#include "print/TextLayout.h"

#include "print/Barcodes.h"
#include "print/DisplayList.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QScreen>
#include <QPaintDevice>
#include <QPainter>
#include <QTextLayout>

#include <climits>
#include <memory>
#include <vector>

namespace qv {

namespace {

// A device that only answers its resolution: enough for fonts and layouts.
class ReferenceResolution final : public QPaintDevice {
public:
    QPaintEngine* paintEngine() const override { return nullptr; }

protected:
    int metric(PaintDeviceMetric m) const override {
        switch (m) {
        case PdmWidth: return qRound(210 * ReferenceDotsPerMm);
        case PdmHeight: return qRound(297 * ReferenceDotsPerMm);
        case PdmWidthMM: return 210;
        case PdmHeightMM: return 297;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return int(ReferenceDpi);
        case PdmNumColors: return INT_MAX;
        case PdmDepth: return 32;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        default: return 0;
        }
    }
};

// Qt multiplies tab distances by the layout's resolution over its own default
// resolution (the primary screen's); dividing by the same factor first keeps
// tab stops where they belong whatever the screen.
double tabScale() {
    int dpi = 100;
    if (QCoreApplication::testAttribute(Qt::AA_Use96Dpi)) dpi = 96;
    else if (const QScreen* screen = QGuiApplication::primaryScreen()) dpi = qRound(screen->logicalDotsPerInchY());
    return ReferenceDpi / qMax(1, dpi);
}

// No line may be broken in a box that does not wrap.
constexpr double kNoWrapWidth = 1.0e6;

// A text laid out at the reference resolution, in reference dots.
struct Block {
    std::vector<std::unique_ptr<QTextLayout>> paragraphs;
    double width = 0;   // the longest line
    double height = 0;  // all lines
};

QStringList paragraphsOf(const QString& text) {
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t.split(QLatin1Char('\n'));
}

Block layOut(const QString& text, const QFont& font, double wrapWidth) {
    Block b;
    const QFont f = LayoutFont(font);
    QTextOption option;
    option.setWrapMode(wrapWidth > 0 ? QTextOption::WordWrap : QTextOption::NoWrap);
    // The original's text boxes expand tabs every eight average characters.
    option.setTabStopDistance(8 * QFontMetricsF(f, ReferenceDevice()).averageCharWidth() / tabScale());
    const double lineWidth = wrapWidth > 0 ? wrapWidth : kNoWrapWidth;
    for (const QString& para : paragraphsOf(text)) {
        auto layout = std::make_unique<QTextLayout>(para, f, const_cast<QPaintDevice*>(ReferenceDevice()));
        layout->setTextOption(option);
        layout->setCacheEnabled(true);
        layout->beginLayout();
        for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
            line.setLineWidth(lineWidth);
            line.setPosition(QPointF(0, b.height));
            b.height += line.height();
            b.width = qMax(b.width, line.naturalTextWidth());
        }
        layout->endLayout();
        b.paragraphs.push_back(std::move(layout));
    }
    return b;
}

}  // namespace

const QPaintDevice* ReferenceDevice() {
    static const ReferenceResolution device;
    return &device;
}

QFont LayoutFont(const QFont& font) {
    QFont f = font;
    f.setHintingPreference(QFont::PreferNoHinting);
    // The original's text boxes did not kern: without it, lines are as long
    // as they were there and break at the same words.
    f.setKerning(false);
    f.setStyleStrategy(QFont::StyleStrategy(QFont::ForceOutline | QFont::PreferQuality));
    return f;
}

QSizeF MeasureText(const QString& text, const QFont& font, double wrapWidthMm) {
    const Block b = layOut(text, font, wrapWidthMm > 0 ? wrapWidthMm * ReferenceDotsPerMm : 0);
    return {b.width / ReferenceDotsPerMm, b.height / ReferenceDotsPerMm};
}

void DrawPrintText(QPainter& painter, const PrintText& box) {
    if (BarcodeFamily(box.font.family()) != BarcodeKind::None && DrawBarcode(painter, box)) return;
    if (!box.visible || box.text.isEmpty() || box.rect.width() <= 0 || box.rect.height() <= 0) return;
    const double k = ReferenceDotsPerMm;
    const bool wrap = box.wordWrap;
    Block b = layOut(box.text, box.font, wrap ? box.rect.width() * k : 0);

    const double boxWidth = box.rect.width() * k;
    for (auto& layout : b.paragraphs) {
        for (int i = 0; i < layout->lineCount(); ++i) {
            QTextLine line = layout->lineAt(i);
            const double free = boxWidth - line.naturalTextWidth();
            double x = 0;
            if (box.align == 1) x = free;
            else if (box.align == 2) x = free / 2;
            line.setPosition(QPointF(x, line.position().y()));
        }
    }

    painter.save();
    // A box shows only what fits in it, as the original's text boxes did.
    painter.setClipRect(box.rect, Qt::IntersectClip);
    painter.translate(box.rect.topLeft());
    painter.scale(1 / k, 1 / k);
    painter.setPen(box.color);
    for (auto& layout : b.paragraphs) layout->draw(&painter, QPointF(0, 0));
    painter.restore();
}

}  // namespace qv
