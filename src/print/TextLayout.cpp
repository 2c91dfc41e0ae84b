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

QStringList paragraphsOf(const QString& text) {
    // Most boxes hold one line: no copy for them.
    if (!text.contains(QLatin1Char('\r')) && !text.contains(QLatin1Char('\n'))) return {text};
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t.split(QLatin1Char('\n'));
}

// The layout font and its tab distance, for the last few fonts asked: a
// document uses a handful, and a fresh QFont resolves its face again.
struct FontEntry {
    QFont given, layout;
    double tabDistance = 0;
};

const FontEntry& fontEntry(const QFont& font) {
    static std::vector<FontEntry> recent;
    for (const FontEntry& e : recent)
        if (e.given == font && e.given.resolveMask() == font.resolveMask()) return e;
    if (recent.size() >= 8) recent.erase(recent.begin());
    FontEntry e;
    e.given = font;
    e.layout = LayoutFont(font);
    // The original's text boxes expand tabs every eight average characters.
    e.tabDistance = 8 * QFontMetricsF(e.layout, ReferenceDevice()).averageCharWidth() / tabScale();
    recent.push_back(e);
    return recent.back();
}

// A text laid out at the reference resolution, in reference dots.
struct Block {
    std::vector<std::unique_ptr<QTextLayout>> paragraphs;
    double width = 0;   // the longest line
    double height = 0;  // all lines
};

Block layOut(const QString& text, const QFont& font, double wrapWidth) {
    Block b;
    const FontEntry& fe = fontEntry(font);
    const QFont& f = fe.layout;
    QTextOption option;
    option.setWrapMode(wrapWidth > 0 ? QTextOption::WordWrap : QTextOption::NoWrap);
    option.setTabStopDistance(fe.tabDistance);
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

void DrawPrintTextInDots(QPainter& painter, const PrintText& box) {
    const double k = ReferenceDotsPerMm;
    if (BarcodeFamily(box.font.family()) != BarcodeKind::None) {
        painter.save();
        painter.scale(k, k);
        const bool drawn = DrawBarcode(painter, box);
        painter.restore();
        if (drawn) return;
    }
    if (!box.visible || box.text.isEmpty() || box.rect.width() <= 0 || box.rect.height() <= 0) return;
    const bool wrap = box.wordWrap;
    const Block laidOut = layOut(box.text, box.font, wrap ? box.rect.width() * k : 0);
    const Block* b = &laidOut;

    const QRectF r(box.rect.topLeft() * k, box.rect.size() * k);
    // A box shows only what fits in it, as the original's text boxes did. A
    // text that fits needs no clip: the box was measured on it (the tolerance
    // absorbs the single-precision sizes), and a clip per box would make a
    // PDF restate its whole graphics state around every box.
    constexpr double kTolerance = 0.5;
    const bool clip = b->width > r.width() + kTolerance || b->height > r.height() + kTolerance;
    if (clip) {
        painter.save();
        painter.setClipRect(r, Qt::IntersectClip);
    }
    painter.setPen(box.color);
    for (const auto& layout : b->paragraphs) {
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            const double free = r.width() - line.naturalTextWidth();
            double x = 0;
            if (box.align == 1) x = free;
            else if (box.align == 2) x = free / 2;
            line.draw(&painter, QPointF(r.left() + x, r.top()));
        }
    }
    if (clip) painter.restore();
}

void DrawPrintText(QPainter& painter, const PrintText& box) {
    painter.save();
    painter.scale(1 / ReferenceDotsPerMm, 1 / ReferenceDotsPerMm);
    DrawPrintTextInDots(painter, box);
    painter.restore();
}

}  // namespace qv
