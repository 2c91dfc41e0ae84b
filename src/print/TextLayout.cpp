#include "print/TextLayout.h"

#include "print/Barcodes.h"
#include "print/DisplayList.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QScreen>
#include <QPaintDevice>
#include <QGlyphRun>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <vector>

namespace Print {

namespace {

// A device that only answers its resolution: enough for fonts and layouts.
class ReferenceResolution final : public ReferenceMetrics {
public:
    QPaintEngine* paintEngine() const override { return nullptr; }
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
// Characters up to the euro sign may be plain text.
constexpr size_t kPlainCodes = 0x20AD;

// What a line of plain text needs without a QTextLayout: each character's
// glyph and advance, taken from the engine itself, and the line's metrics.
// Lines of Latin text in one font are neither shaped nor kerned here, so the
// sum of the advances is what the engine lays out (TextLayoutTest checks it).
struct PlainFont {
    QRawFont raw;
    double ascent = 0, height = 0;
    struct Glyph {
        quint32 index = 0;
        double advance = 0;
        double overhang = 0;
        bool known = false;
    };
    std::vector<Glyph> glyphs;  // by character code, filled on first use
};

// The layout font and its tab distance, for the last few fonts asked: a
// document uses a handful, and a fresh QFont resolves its face again.
struct FontEntry {
    QFont given, layout;
    double tabDistance = 0;
    std::unique_ptr<PlainFont> plain;  // made on first use
};

FontEntry& fontEntry(const QFont& font) {
    static std::vector<std::unique_ptr<FontEntry>> recent;
    for (const auto& e : recent)
        if (e->given == font && e->given.resolveMask() == font.resolveMask()) return *e;
    if (recent.size() >= 8) recent.erase(recent.begin());
    auto e = std::make_unique<FontEntry>();
    e->given = font;
    e->layout = LayoutFont(font);
    // The original's text boxes expand tabs every eight average characters.
    e->tabDistance = 8 * QFontMetricsF(e->layout, ReferenceDevice()).averageCharWidth() / tabScale();
    recent.push_back(std::move(e));
    return *recent.back();
}

// The natural width and metrics of one unwrapped line, as the engine lays it out.
QTextLine engineLine(QTextLayout& layout) {
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(kNoWrapWidth);
    layout.endLayout();
    return line;
}

PlainFont& plainFont(FontEntry& fe) {
    if (!fe.plain) {
        auto p = std::make_unique<PlainFont>();
        const QFont f(fe.layout, ReferenceDevice());
        p->raw = QRawFont::fromFont(f);
        QTextLayout sample(QStringLiteral("x"), fe.layout, const_cast<QPaintDevice*>(ReferenceDevice()));
        const QTextLine line = engineLine(sample);
        p->ascent = line.ascent();
        p->height = line.height();
        p->glyphs.resize(kPlainCodes);
        fe.plain = std::move(p);
    }
    return *fe.plain;
}

// The character's glyph in the font itself; null when it has none or when the
// character is one the engine shapes, joins, hides or breaks on.
const PlainFont::Glyph* plainGlyph(FontEntry& fe, char16_t c) {
    const bool plain = (c >= 0x20 && c <= 0x7E) || (c >= 0xA0 && c <= 0x24F && c != 0xAD) || (c >= 0x2010 && c <= 0x2022) ||
                       c == 0x2026 || c == 0x2030 || c == 0x2039 || c == 0x203A || c == 0x20AC;
    if (!plain) return nullptr;
    PlainFont& p = plainFont(fe);
    if (!p.raw.isValid()) return nullptr;
    PlainFont::Glyph& g = p.glyphs[c];
    if (!g.known) {
        g.known = true;
        const QChar ch(c);
        quint32 index = 0;
        int count = 1;
        if (p.raw.glyphIndexesForChars(&ch, 1, &index, &count) && count == 1 && index != 0) {
            QPointF advance;
            p.raw.advancesForGlyphIndexes(&index, &advance, 1);
            g.advance = advance.x();
            // A glyph that reaches past its advance (an italic f) widens the
            // line it ends by that much.
            QTextLayout alone(QString(ch), fe.layout, const_cast<QPaintDevice*>(ReferenceDevice()));
            g.overhang = qMax(0.0, engineLine(alone).naturalTextWidth() - g.advance);
            g.index = index;
        }
    }
    return g.index != 0 ? &g : nullptr;
}

// The width of a line of plain text as the engine measures it (its blanks
// included), or a negative number when the line is not plain text.
double plainWidth(FontEntry& fe, QStringView line) {
    double width = 0;
    const PlainFont::Glyph* last = nullptr;
    for (const QChar ch : line) {
        last = plainGlyph(fe, ch.unicode());
        if (!last) return -1;
        width += last->advance;
    }
    return last ? width + last->overhang : 0;
}

// Calls f on each line of the text as it stands (CR LF, CR or LF end a line).
template <typename F>
void forEachParagraph(const QString& text, F&& f) {
    const QStringView all(text);
    qsizetype start = 0;
    for (qsizetype i = 0; i < all.size(); ++i) {
        const QChar c = all[i];
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n')) continue;
        f(all.mid(start, i - start));
        if (c == QLatin1Char('\r') && i + 1 < all.size() && all[i + 1] == QLatin1Char('\n')) ++i;
        start = i + 1;
    }
    f(all.mid(start));
}

// The size of the text in dots, and the width of each of its lines, when
// every line is plain text that needs no break (it fits the wrapping width
// with room to spare); false otherwise, and the engine lays it out.
bool plainSize(FontEntry& fe, const QString& text, double wrapWidth, double* width, double* height,
               std::vector<double>* lineWidths = nullptr) {
    bool plain = true;
    double widest = 0;
    int lines = 0;
    forEachParagraph(text, [&](QStringView line) {
        if (!plain) return;
        const double w = plainWidth(fe, line);
        if (w < 0 || (wrapWidth > 0 && w + 1 >= wrapWidth)) plain = false;
        widest = qMax(widest, w);
        ++lines;
        if (lineWidths) lineWidths->push_back(w);
    });
    if (!plain) return false;
    *width = widest;
    *height = lines * plainFont(fe).height;
    return true;
}

// A text laid out at the reference resolution, in reference dots.
struct Block {
    std::vector<std::unique_ptr<QTextLayout>> paragraphs;
    double width = 0;   // the longest line
    double height = 0;  // all lines
};

// A box shows only what fits in it, as the original's text boxes did. A text
// that fits needs no clip: the box was measured on it (the tolerance absorbs
// the single-precision sizes), and a clip per box would make a PDF restate its
// whole graphics state around every box.
bool overflows(double width, double height, const QRectF& box) {
    constexpr double kTolerance = 0.5;
    return width > box.width() + kTolerance || height > box.height() + kTolerance;
}

double alignedX(const QRectF& box, double natural, qint32 align) {
    const double free = box.width() - natural;
    return box.left() + (align == 1 ? free : align == 2 ? free / 2 : 0);
}

Block layOut(const QString& text, const QFont& font, double wrapWidth) {
    Block b;
    const FontEntry& fe = fontEntry(font);
    const QFont& f = fe.layout;
    QTextOption option;
    option.setWrapMode(wrapWidth > 0 ? QTextOption::WordWrap : QTextOption::NoWrap);
    option.setTabStopDistance(fe.tabDistance);
    const double lineWidth = wrapWidth > 0 ? wrapWidth : kNoWrapWidth;
    forEachParagraph(text, [&](QStringView para) {
        auto layout = std::make_unique<QTextLayout>(para.toString(), f, const_cast<QPaintDevice*>(ReferenceDevice()));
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
    });
    return b;
}

// What the glyphs of a laid-out line read as, found by asking the line for
// the glyphs of each character in turn. Glyphs are told apart by font,
// number and place, so that two characters drawn with one glyph (the box of
// a character no font has) each keep their own text.
struct GlyphText {
    QRawFont font;
    quint32 glyph = 0;
    QPointF position;
    QString text;
};
struct GlyphTexts {
    std::vector<GlyphText> glyphs;
    const GlyphText* find(const QRawFont& font, quint32 glyph, const QPointF& position) const {
        for (const GlyphText& g : glyphs)
            if (g.glyph == glyph && std::abs(g.position.x() - position.x()) < 0.01 &&
                std::abs(g.position.y() - position.y()) < 0.01 && g.font == font)
                return &g;
        return nullptr;
    }
};

// Each glyph's text when the line has one glyph per character, each the
// font's own glyph for it, left to right (no ligature, no mark, no shaping):
// false, and nothing set, otherwise.
bool oneGlyphEach(const QString& text, std::vector<PlacedRun>& runs, size_t first) {
    QList<uint> codes = text.toUcs4();
    struct At {
        size_t run, glyph;
        double x;
    };
    std::vector<At> order;
    for (size_t r = first; r < runs.size(); ++r)
        for (size_t g = 0; g < runs[r].glyphs.size(); ++g) order.push_back({r, g, runs[r].positions[g].x()});
    // The blanks that end a wrapped line have no glyph.
    while (size_t(codes.size()) > order.size() && QChar::isSpace(codes.back())) codes.removeLast();
    if (order.size() != size_t(codes.size())) return false;
    std::stable_sort(order.begin(), order.end(), [](const At& a, const At& b) { return a.x < b.x; });
    for (size_t k = 0; k < order.size(); ++k) {
        const char32_t c = codes[qsizetype(k)];
        if (QChar::direction(c) == QChar::DirR || QChar::direction(c) == QChar::DirAL) return false;
        // A tab is drawn with a blank's glyph.
        if (QChar::isSpace(c)) continue;
        const QString character = QString::fromUcs4(&c, 1);
        // (A character of two UTF-16 units is given its glyph twice.)
        quint32 own[2] = {0, 0};
        int count = 2;
        const PlacedRun& run = runs[order[k].run];
        if (!run.font.glyphIndexesForChars(character.constData(), int(character.size()), own, &count) || count < 1 ||
            own[0] != run.glyphs[order[k].glyph])
            return false;
    }
    for (size_t r = first; r < runs.size(); ++r) runs[r].texts.assign(runs[r].glyphs.size(), QString());
    for (size_t k = 0; k < order.size(); ++k) {
        const char32_t c = codes[qsizetype(k)];
        runs[order[k].run].texts[order[k].glyph] = QString::fromUcs4(&c, 1);
    }
    return true;
}

GlyphTexts glyphTexts(const QTextLine& line, const QString& all) {
    GlyphTexts out;
    const int end = line.textStart() + line.textLength();
    for (int c = line.textStart(); c < end;) {
        const int width = all.at(c).isHighSurrogate() && c + 1 < end && all.at(c + 1).isLowSurrogate() ? 2 : 1;
        const QString character = all.mid(c, width);
        bool first = true;
        for (const QGlyphRun& g : line.glyphRuns(c, width)) {
            const QList<quint32> glyphs = g.glyphIndexes();
            const QList<QPointF> positions = g.positions();
            for (qsizetype j = 0; j < glyphs.size() && j < positions.size(); ++j) {
                auto* known = const_cast<GlyphText*>(out.find(g.rawFont(), glyphs[j], positions[j]));
                // A glyph of several characters (a ligature) reads as all of
                // them; the further glyphs of one character as nothing.
                if (known) {
                    if (first) known->text += character;
                } else {
                    out.glyphs.push_back({g.rawFont(), glyphs[j], positions[j], first ? character : QString()});
                }
                first = false;
            }
        }
        c += width;
    }
    return out;
}

// Sets what the glyphs of a line's runs (runs from first on) read as.
void readGlyphs(const QTextLine& line, const QString& all, const QPointF& origin, std::vector<PlacedRun>& runs, size_t first) {
    if (oneGlyphEach(all.mid(line.textStart(), line.textLength()), runs, first)) return;
    const GlyphTexts texts = glyphTexts(line, all);
    for (size_t r = first; r < runs.size(); ++r) {
        PlacedRun& run = runs[r];
        run.texts.clear();
        for (size_t j = 0; j < run.glyphs.size(); ++j) {
            const GlyphText* t = texts.find(run.font, run.glyphs[j], run.positions[j] - origin);
            run.texts.push_back(t ? t->text : QString());
        }
    }
}

}  // namespace

int ReferenceMetrics::metric(PaintDeviceMetric m) const {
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
    double width = 0, height = 0;
    if (plainSize(fontEntry(font), text, wrapWidthMm > 0 ? wrapWidthMm * ReferenceDotsPerMm : 0, &width, &height))
        return {width / ReferenceDotsPerMm, height / ReferenceDotsPerMm};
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
    const bool clip = overflows(b->width, b->height, r);
    if (clip) {
        painter.save();
        painter.setClipRect(r, Qt::IntersectClip);
    }
    painter.setPen(box.color);
    for (const auto& layout : b->paragraphs) {
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            line.draw(&painter, QPointF(alignedX(r, line.naturalTextWidth(), box.align), r.top()));
        }
    }
    if (clip) painter.restore();
}

std::vector<PlacedRun> PlaceText(const PrintText& box, bool* clip) {
    std::vector<PlacedRun> runs;
    *clip = false;
    if (!box.visible || box.text.isEmpty() || box.rect.width() <= 0 || box.rect.height() <= 0) return runs;
    const double k = ReferenceDotsPerMm;
    const QRectF r(box.rect.topLeft() * k, box.rect.size() * k);
    FontEntry& fe = fontEntry(box.font);
    const double wrap = box.wordWrap ? r.width() : 0;

    double width = 0, height = 0;
    std::vector<double> lineWidths;
    if (plainSize(fe, box.text, wrap, &width, &height, &lineWidths)) {
        const PlainFont& p = plainFont(fe);
        double baseline = r.top() + p.ascent;
        size_t index = 0;
        forEachParagraph(box.text, [&](QStringView line) {
            const double lineWidth = lineWidths[index++];
            if (!line.isEmpty()) {
                PlacedRun run;
                run.font = p.raw;
                run.text = line.toString();
                run.glyphs.reserve(line.size());
                run.positions.reserve(line.size());
                double x = alignedX(r, lineWidth, box.align);
                run.texts.reserve(line.size());
                for (const QChar ch : line) {
                    const PlainFont::Glyph* g = plainGlyph(fe, ch.unicode());
                    run.glyphs.push_back(g->index);
                    run.texts.emplace_back(ch);
                    run.positions.emplace_back(x, baseline);
                    x += g->advance;
                }
                runs.push_back(std::move(run));
            }
            baseline += p.height;
        });
        *clip = overflows(width, height, r);
        return runs;
    }

    const Block b = layOut(box.text, box.font, wrap);
    *clip = overflows(b.width, b.height, r);
    for (const auto& layout : b.paragraphs) {
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            const QPointF origin(alignedX(r, line.naturalTextWidth(), box.align), r.top());
            const QString text = layout->text().mid(line.textStart(), line.textLength());
            const size_t first = runs.size();
            for (const QGlyphRun& g : line.glyphRuns()) {
                PlacedRun run;
                run.font = g.rawFont();
                run.text = text;
                const QList<quint32> glyphs = g.glyphIndexes();
                const QList<QPointF> positions = g.positions();
                run.glyphs.assign(glyphs.begin(), glyphs.end());
                run.positions.reserve(positions.size());
                for (const QPointF& p : positions) run.positions.push_back(p + origin);
                if (!run.glyphs.empty()) runs.push_back(std::move(run));
            }
            readGlyphs(line, layout->text(), origin, runs, first);
        }
    }
    return runs;
}

void DrawPrintText(QPainter& painter, const PrintText& box) {
    painter.save();
    painter.scale(1 / ReferenceDotsPerMm, 1 / ReferenceDotsPerMm);
    DrawPrintTextInDots(painter, box);
    painter.restore();
}

}  // namespace Print
