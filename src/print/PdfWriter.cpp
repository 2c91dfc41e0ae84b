// The PDF output of the print engine. Sheets are written straight into PDF
// content: a text line is one positioning and one glyph string in an embedded
// font subset, so the file is small and quick to make, and each page goes to
// disk as soon as it is added.
#include "print/PrintRenderer.h"

#include "print/Barcodes.h"
#include "print/DisplayList.h"
#include "print/FontSubset.h"
#include "print/TextLayout.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>

#include <zlib.h>

#include <charconv>
#include <cmath>
#include <map>
#include <set>
#include <unordered_map>
#include <vector>

namespace Print {

namespace {

constexpr double kDotsPerMm = ReferenceDotsPerMm;
// Line widths are counted in pixels of a 96 dpi screen.
constexpr double kPdfMmPerLinePixel = 25.4 / 96.0;
// Reference dots to PDF points.
constexpr double kPointsPerDot = 72.0 / ReferenceDpi;

// Numbers are written with at most two decimals: a hundredth of a reference
// dot is far below what any printer shows.
void num(QByteArray& out, double v) {
    // Rounding comes first, so -0.004 gives 0 and not -0, and the sign is split off so that the
    // cents come out positive. Traced: 12.5 is 1250, written 12.5 with its last zero dropped; 3.07
    // is 307, written 3.07. The digits never take exponent form, which PDF does not allow.
    long long n = std::llround(v * 100);
    if (n < 0) {
        out += '-';
        n = -n;
    }
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, n / 100);
    const int cents = int(n % 100);
    if (cents != 0) {
        *r.ptr++ = '.';
        *r.ptr++ = char('0' + cents / 10);
        if (cents % 10) *r.ptr++ = char('0' + cents % 10);
    }
    out.append(buf, r.ptr - buf);
}

void integer(QByteArray& out, long long v) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr - buf);
}

QByteArray deflate(const QByteArray& data) {
    // compress2 overwrites size with the real length, hence the resize. Even empty data deflates
    // to a few bytes, so an empty result can only mean failure, which is how writeStream reads it.
    uLongf size = compressBound(uLong(data.size()));
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.constData()),
                  uLong(data.size()), 6) != Z_OK)
        return {};
    out.resize(qsizetype(size));
    return out;
}

// A text string of the document information dictionary, in UTF-16 with its mark.
QByteArray textString(const QString& s) {
    QByteArray out("<FEFF");
    // Four digits per UTF-16 unit, high byte first: é becomes 00E9, and a character beyond the
    // first plane gives its two surrogates in turn. Written as hex, brackets in a title need no
    // escaping.
    for (const QChar c : s) out += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    out += '>';
    return out;
}

// The filled shapes a barcode is drawn with, recorded in the painter's device
// coordinates so that they can be written as PDF paths.
struct Shape {
    QPainterPath path;
    QColor color;
};

// The barcode method points a QPainter at this engine, through ShapeDevice, and reads shapes
// afterwards. The painter reports its state to updateState before it draws; the rectangle and
// polygon calls become paths and end in drawPath, so fills and strokes are decided in one place.
class ShapeRecorder final : public QPaintEngine {
public:
    ShapeRecorder() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }

    void updateState(const QPaintEngineState& state) override {
        if (state.state() & DirtyTransform) m_transform = state.transform();
        if (state.state() & DirtyBrush) m_brush = state.brush();
        if (state.state() & DirtyPen) m_pen = state.pen();
    }

    void drawPath(const QPainterPath& path) override {
        if (m_brush.style() != Qt::NoBrush) shapes.push_back({m_transform.map(path), m_brush.color()});
        if (m_pen.style() != Qt::NoPen) {
            // The stroke is built in the coordinates of the drawing and mapped afterwards, so the
            // pen's width scales with the picture. A stroke's outline can overlap itself, at joins
            // for example; the winding rule keeps those parts filled where odd-even would leave
            // holes.
            QPainterPathStroker stroker(m_pen);
            QPainterPath outline = stroker.createStroke(path);
            outline.setFillRule(Qt::WindingFill);
            shapes.push_back({m_transform.map(outline), m_pen.color()});
        }
    }
    void drawRects(const QRectF* rects, int count) override {
        for (int i = 0; i < count; ++i) {
            QPainterPath p;
            p.addRect(rects[i]);
            drawPath(p);
        }
    }
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override {
        QPainterPath p;
        p.addPolygon(QPolygonF(QList<QPointF>(points, points + count)));
        if (mode != PolylineMode) p.closeSubpath();
        p.setFillRule(mode == OddEvenMode ? Qt::OddEvenFill : Qt::WindingFill);
        drawPath(p);
    }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}

    std::vector<Shape> shapes;

private:
    QTransform m_transform;
    QBrush m_brush;
    QPen m_pen;
};

class ShapeDevice final : public ReferenceMetrics {
public:
    QPaintEngine* paintEngine() const override { return &recorder; }
    mutable ShapeRecorder recorder;
};

// A font of the document: the glyphs used so far and what they read as.
// A code in the text is the glyph's number, except where one glyph stands for
// several texts (the box a font draws for every character it lacks): each
// further text gets a code of its own past the font's glyphs, drawing the
// same glyph, so that the text layer reads every character as it is.
struct Font {
    int number = 0;  // /F1, /F2...
    int object = 0;  // its Type0 dictionary, written at the end
    QRawFont raw;
    TrueTypeFacts facts;
    std::set<quint32> used;                         // glyphs
    std::map<quint32, QString> unicode;             // code → what it reads as
    std::map<quint32, quint32> extraGlyph;          // a code past the glyphs → its glyph
    std::map<std::pair<quint32, QString>, quint32> extraCode;

    quint32 glyphOf(quint32 code) const {
        const auto it = extraGlyph.find(code);
        return it == extraGlyph.end() ? code : it->second;
    }
    // The code that draws glyph g reading as text (empty: as nothing of its own).
    quint32 codeFor(quint32 g, const QString& text) {
        used.insert(g);
        if (text.isEmpty()) return g;
        const auto it = unicode.find(g);
        if (it == unicode.end()) {
            unicode.emplace(g, text);
            return g;
        }
        if (it->second == text) return g;
        const auto known = extraCode.find({g, text});
        if (known != extraCode.end()) return known->second;
        // With 1000 glyphs, glyph 0 keeps code 0 for the first character it stands for; a second
        // character gets code 1000 and a third 1001. The floor of 1 keeps code 0 for glyph 0 even
        // when there are no advances. Codes stop at 0xFFFF because they are written in two bytes.
        const quint32 code = quint32(qMax<size_t>(facts.advances.size(), 1)) + quint32(extraGlyph.size());
        if (code > 0xFFFF) return g;  // no code left: the glyph keeps its first text
        extraGlyph.emplace(code, g);
        extraCode.emplace(std::make_pair(g, text), code);
        unicode.emplace(code, text);
        return code;
    }
};

// Two buffers are filled side by side. Drawing operators for the current page gather in m_content,
// while finished objects go to m_out and from there to disk, so a picture met in the middle of a
// page can be written at once without cutting the page in two. Fonts have to wait for finish, as
// their subsets depend on the glyphs of every page. m_ok goes from true to false at the first
// failure and never back; add and finish then return false.
class PdfWriter final : public SheetSink {
public:
    PdfWriter(const QString& path, int orientation, const QString& title) : m_file(path), m_title(title) {
        // Whole points, as printing systems size A4.
        const QSize a4 = QPageSize(QPageSize::A4).sizePoints();
        // Orientation 2 is landscape, 842 by 595 points; any other value gives portrait, 595 by
        // 842.
        m_width = orientation == 2 ? a4.height() : a4.width();
        m_height = orientation == 2 ? a4.width() : a4.height();
        m_ok = m_file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        // Slots 0 to 4 are set aside so that reserveObject hands out 5 first; slot 0 is the free
        // entry that opens the cross-reference table.
        m_offsets.resize(kFirstFree, -1);
        m_out.reserve(kFlushAt + 65536);
        m_out += "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    }

    bool add(const PrintSheet& sheet) override {
        if (!m_ok) return false;
        m_content.resize(0);  // keeps its room for the next page
        // The matrix turns reference dots, counted down from the top left, into points counted up
        // from the bottom left: height - scale * y. At 600 dots to the inch the scale would be
        // 0.12, and a dot at y 600 would land at 842 - 72 = 770 on portrait A4. num rounds the
        // scale to two decimals, so a resolution whose scale needs more would change the size of
        // what is drawn.
        m_content += "q ";
        num(m_content, kPointsPerDot);
        m_content += " 0 0 ";
        num(m_content, -kPointsPerDot);
        m_content += " 0 ";
        num(m_content, m_height);
        m_content += " cm 2 J\n";
        // The remembered state has to match what a viewer starts a page with. Black is PDF's
        // initial fill colour and can be assumed; -1 and null stand for not yet written, so that
        // the first line and the first text write their settings.
        m_fill = QColor(Qt::black);
        m_lineWidth = -1;
        m_dash = -1;
        m_font = nullptr;
        for (const PrintElement& e : sheet.elements) {
            if (const auto* t = std::get_if<PrintText>(&e)) text(*t);
            else if (const auto* i = std::get_if<PrintImage>(&e)) image(*i);
            else if (const auto* l = std::get_if<PrintLine>(&e)) line(*l);
        }
        endText();
        m_content += "Q\n";

        const int contents = reserveObject();
        writeStream(contents, m_content);
        const int page = startObject();
        m_pages.push_back(page);
        // Objects 2 and 3 do not exist yet; their fixed numbers let every page point at them, and
        // finish writes them. All pages share the one resource dictionary, so a page need not keep
        // track of the fonts and pictures it uses.
        m_out += "<< /Type /Page /Parent 2 0 R /Resources 3 0 R /MediaBox [0 0 ";
        num(m_out, m_width);
        m_out += ' ';
        num(m_out, m_height);
        m_out += "] /Contents ";
        integer(m_out, contents);
        m_out += " 0 R >>\nendobj\n";
        if (m_out.size() > kFlushAt) flush();
        return m_ok;
    }

    bool finish(int) override {
        if (!m_ok || m_pages.empty()) return false;
        for (auto& [key, font] : m_fonts) writeFont(font);

        startObject(3);
        m_out += "<< /ProcSet [/PDF /Text /ImageB /ImageC] /Font <<";
        for (const auto& [key, font] : m_fonts) {
            m_out += " /F";
            integer(m_out, font.number);
            m_out += ' ';
            integer(m_out, font.object);
            m_out += " 0 R";
        }
        m_out += " >> /XObject <<";
        for (const auto& [key, object] : m_images) {
            m_out += " /Im";
            integer(m_out, object);
            m_out += ' ';
            integer(m_out, object);
            m_out += " 0 R";
        }
        m_out += " >> >>\nendobj\n";

        startObject(2);
        m_out += "<< /Type /Pages /Count ";
        integer(m_out, qsizetype(m_pages.size()));
        m_out += " /Kids [";
        for (const int page : m_pages) {
            integer(m_out, page);
            m_out += " 0 R ";
        }
        m_out += "] >>\nendobj\n";
        startObject(1);
        m_out += "<< /Type /Catalog /Pages 2 0 R >>\nendobj\n";
        startObject(4);
        m_out += "<< /Title " + textString(m_title) + " /Creator (Quiverton) /Producer (Quiverton) /CreationDate (D:" +
                 QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() + ") >>\nendobj\n";

        // The position is taken before the word xref is added, as startxref must point at it. Each
        // entry below is exactly 20 bytes long, because readers find an object's entry by
        // multiplying its number. No object may be reserved from here on, or the table and /Size
        // would disagree with the file.
        const qint64 xref = position();
        m_out += "xref\n0 ";
        integer(m_out, qsizetype(m_offsets.size()));
        m_out += "\n0000000000 65535 f \n";
        for (size_t i = 1; i < m_offsets.size(); ++i)
            m_out += QByteArray::number(qMax<qint64>(0, m_offsets[i])).rightJustified(10, '0') + " 00000 n \n";
        m_out += "trailer\n<< /Size ";
        integer(m_out, qsizetype(m_offsets.size()));
        m_out += " /Root 1 0 R /Info 4 0 R >>\nstartxref\n";
        integer(m_out, xref);
        m_out += "\n%%EOF\n";
        flush();
        // Closing writes what QFile still holds, so a full disk may show only now; the error is
        // read afterwards for that reason.
        m_file.close();
        return m_ok && m_file.error() == QFileDevice::NoError;
    }

private:
    // 1 catalogue, 2 page tree, 3 resources, 4 information: written last.
    static constexpr int kFirstFree = 5;
    static constexpr qsizetype kFlushAt = 1 << 16;

    // Offsets count from the start of the file, so the bytes already flushed are added to those
    // still waiting in m_out. The value stays right whether or not a flush comes next.
    qint64 position() const { return m_written + m_out.size(); }

    void flush() {
        if (m_ok && m_file.write(m_out) != m_out.size()) m_ok = false;
        m_written += m_out.size();
        m_out.resize(0);
    }

    int reserveObject() {
        m_offsets.push_back(-1);
        return int(m_offsets.size()) - 1;
    }

    int startObject(int number = 0) {
        if (number == 0) number = reserveObject();
        m_offsets[size_t(number)] = position();
        integer(m_out, number);
        m_out += " 0 obj\n";
        return number;
    }

    // Writes a whole object in one go. Objects are appended straight to m_out, so none may be
    // started while another is open: callers finish a stream before they begin the object that
    // refers to it.
    void writeStream(int number, const QByteArray& data, const QByteArray& dictionary = {}) {
        const QByteArray packed = deflate(data);
        if (packed.isEmpty()) m_ok = false;  // out of memory: the file would be unreadable
        startObject(number);
        m_out += "<< ";
        if (!dictionary.isEmpty()) m_out += dictionary + ' ';
        m_out += "/Length ";
        integer(m_out, packed.size());
        m_out += " /Filter /FlateDecode >>\nstream\n";
        m_out += packed;
        m_out += "\nendstream\nendobj\n";
    }

    // Graphics state ----------------------------------------------------

    void beginText() {
        if (m_inText) return;
        m_content += "BT\n";
        m_inText = true;
        // BT resets the text matrix, so the next moveTo has to write an absolute Tm. The font
        // survives from one text object to the next, which is why m_font is not cleared here.
        m_lineStarted = false;
    }

    void endText() {
        // Path, picture, q and Q operators are not allowed inside a text object, so the methods
        // that write them call this first. Text boxes that follow each other without such
        // operators share one BT.
        if (!m_inText) return;
        m_content += "ET\n";
        m_inText = false;
    }

    void fillColor(const QColor& c) {
        if (c == m_fill) return;
        m_fill = c;
        num(m_content, c.redF());
        m_content += ' ';
        num(m_content, c.greenF());
        m_content += ' ';
        num(m_content, c.blueF());
        m_content += " rg\n";
    }

    // Text ----------------------------------------------------------------

    Font& fontOf(const QRawFont& raw) {
        // The size is left out of the key, so text of one face in several sizes shares a subset,
        // and the size goes into Tf instead. The map's nodes never move, so the address kept in
        // m_font stays valid as fonts are added.
        const QString key = raw.familyName() + QLatin1Char('|') + raw.styleName() + QLatin1Char('|') +
                            QString::number(raw.weight()) + QLatin1Char('|') + QString::number(int(raw.style()));
        auto it = m_fonts.find(key);
        if (it == m_fonts.end()) {
            Font f;
            f.number = int(m_fonts.size()) + 1;
            f.raw = raw;
            f.facts = ReadTrueTypeFacts(raw);
            if (f.facts.ok) f.object = reserveObject();
            it = m_fonts.emplace(key, std::move(f)).first;
        }
        return it->second;
    }

    void text(const PrintText& box) {
        if (BarcodeFamily(box.font.family()) != BarcodeKind::None && barcode(box)) return;
        bool clip = false;
        const std::vector<PlacedRun> runs = PlaceText(box, &clip);
        if (runs.empty()) return;
        // Q brings back the state of its q: what was set before the clip.
        const QColor fill = m_fill;
        const double lineWidth = m_lineWidth;
        const qint32 dash = m_dash;
        if (clip) {
            endText();
            m_content += "q ";
            rect(QRectF(box.rect.topLeft() * kDotsPerMm, box.rect.size() * kDotsPerMm));
            m_content += " re W n\n";
        }
        fillColor(box.color);
        for (const PlacedRun& run : runs) glyphs(run);
        if (box.font.underline() || box.font.strikeOut()) decorate(box, runs);
        if (clip) {
            endText();
            m_content += "Q\n";
            m_fill = fill;
            m_lineWidth = lineWidth;
            m_dash = dash;
            m_font = nullptr;  // the text state is set again in the next text object
        }
    }

    void glyphs(const PlacedRun& run) {
        Font& font = fontOf(run.font);
        if (!font.facts.ok) return outlines(run);
        const double size = run.font.pixelSize();
        beginText();
        if (m_font != &font || m_fontSize != size) {
            m_content += "/F";
            integer(m_content, font.number);
            m_content += ' ';
            num(m_content, size);
            m_content += " Tf\n";
            m_font = &font;
            m_fontSize = size;
        }
        const double perUnit = size / font.facts.unitsPerEm;
        double drawnX = 0;  // where the viewer puts the next glyph of the string
        bool open = false;
        for (size_t i = 0; i < run.glyphs.size(); ++i) {
            const quint32 g = run.glyphs[i];
            const quint32 code = font.codeFor(g, i < run.texts.size() ? run.texts[i] : QString());
            const QPointF& p = run.positions[i];
            // Glyphs stay in one string while the viewer's own advances put them within half a dot
            // of their place; a larger gap or another baseline starts a new string. For the first
            // glyph, !open ends the test before positions[i - 1] is read.
            if (!open || std::abs(p.x() - drawnX) > 0.5 || p.y() != run.positions[i - 1].y()) {
                if (open) m_content += ")Tj\n";
                moveTo(p);
                m_content += '(';
                open = true;
                drawnX = double(std::llround(p.x() * 100)) / 100;
            }
            // High byte first, as Identity-H reads codes. Either byte may look like a delimiter:
            // code 0x0028 is the bytes 00 and 28, the second an opening bracket, which goes out
            // escaped. A bare carriage return inside a string would be read as a line feed, hence
            // its escape in letters.
            for (const char byte : {char(code >> 8), char(code & 0xFF)}) {
                if (byte == '(' || byte == ')' || byte == '\\') m_content += '\\';
                if (byte == '\r') m_content += "\\r";
                else m_content += byte;
            }
            // Has to follow the /W widths that writeFont declares, including 0 for a glyph without
            // a known advance. If the two differed, glyphs would drift in the viewer without a new
            // string being started.
            drawnX += (g < font.facts.advances.size() ? font.facts.advances[g] : 0) * perUnit;
        }
        if (open) m_content += ")Tj\n";
    }

    // Underline and strike-out, as bars of the font's line thickness under
    // or through each run, in the text's colour.
    void decorate(const PrintText& box, const std::vector<PlacedRun>& runs) {
        endText();
        const QFontMetricsF metrics(LayoutFont(box.font), ReferenceDevice());
        const double thickness = qMax(1.0, metrics.lineWidth());
        for (const PlacedRun& run : runs) {
            const Font& font = fontOf(run.font);
            const quint32 last = run.glyphs.back();
            const double advance = last < font.facts.advances.size()
                                       ? font.facts.advances[last] * run.font.pixelSize() / font.facts.unitsPerEm
                                       : 0;
            const double left = run.positions.front().x(), right = run.positions.back().x() + advance;
            const double baseline = run.positions.front().y();
            for (const bool under : {true, false}) {
                if (under ? !box.font.underline() : !box.font.strikeOut()) continue;
                // y grows downwards, so the underline's distance is added to the baseline and the
                // strike-out's is taken off. With the baseline at 100, an underline position of 6
                // and a thickness of 4, the bar runs from 104 to 108.
                const double middle = under ? baseline + metrics.underlinePos() : baseline - metrics.strikeOutPos();
                rect(QRectF(left, middle - thickness / 2, right - left, thickness));
                m_content += " re f\n";
            }
        }
    }

    // Starts a line of text there: the first as a text matrix (flipped back
    // upright), the next ones as moves from the previous, in hundredths.
    void moveTo(const QPointF& p) {
        // Whole hundredths keep the differences written for Td exact, so rounding does not add up
        // down the page. Td counts from the start of the previous line, not from its last glyph,
        // and inside the flipped matrix: going from y 100 to 150 writes -50, which moves down by
        // 50.
        const long long x = std::llround(p.x() * 100), y = std::llround(p.y() * 100);
        if (!m_lineStarted) {
            m_content += "1 0 0 -1 ";
            num(m_content, x / 100.0);
            m_content += ' ';
            num(m_content, y / 100.0);
            m_content += " Tm";
            m_lineStarted = true;
        } else {
            num(m_content, (x - m_lineX) / 100.0);
            m_content += ' ';
            num(m_content, (m_lineY - y) / 100.0);
            m_content += " Td";
        }
        m_lineX = x;
        m_lineY = y;
    }

    // A font without TrueType outlines is drawn as shapes.
    void outlines(const PlacedRun& run) {
        endText();
        for (size_t i = 0; i < run.glyphs.size(); ++i) {
            QPainterPath path = run.font.pathForGlyph(run.glyphs[i]);
            path.translate(run.positions[i]);
            pathOps(path);
            m_content += path.fillRule() == Qt::OddEvenFill ? "f*\n" : "f\n";
        }
    }

    void writeFont(Font& font) {
        if (!font.facts.ok) return;
        static const char* const kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
        QByteArray tag;
        // The name of a subset starts with six capitals and a plus sign, different for each
        // subset. Font 1 gets BHOVCJ and font 27 BIOVCJ: the number is spelt in base 26, lowest
        // place first, each place shifted by seven more letters.
        for (int n = font.number, i = 0; i < 6; ++i, n /= 26) tag += kLetters[(n + i * 7) % 26];
        QByteArray name;
        for (const QChar c : font.raw.familyName() + font.raw.styleName())
            if (c.isLetterOrNumber() && c.unicode() < 128) name += char(c.unicode());
        if (name.isEmpty()) name = "Font";
        const QByteArray base = tag + '+' + name;
        // PDF font metrics are in thousandths of the em: with 2048 units per em, an advance of
        // 1024 is written as 500.
        const double scale = 1000.0 / font.facts.unitsPerEm;

        const int file = reserveObject(), toUnicode = reserveObject(), descriptor = reserveObject(),
                  cid = reserveObject(), cidToGid = font.extraGlyph.empty() ? 0 : reserveObject();
        const QByteArray subset = SubsetTrueType(font.raw, font.used);
        QByteArray length1("/Length1 ");
        integer(length1, subset.size());
        writeStream(file, subset, length1);
        writeStream(toUnicode, unicodeMap(font));
        if (cidToGid != 0) {
            // Two bytes per code, from 0 to the last: a glyph's own code draws it.
            const quint32 last = font.extraGlyph.rbegin()->first;
            // One extra code after 1000 glyphs makes last 1000 and the map 2002 bytes long. The
            // map is written only when some code differs from its glyph; otherwise /Identity says
            // the same.
            QByteArray map(qsizetype(last + 1) * 2, '\0');
            for (quint32 code = 0; code <= last; ++code) {
                const quint32 g = font.glyphOf(code);
                map[qsizetype(code) * 2] = char(g >> 8);
                map[qsizetype(code) * 2 + 1] = char(g & 0xFF);
            }
            writeStream(cidToGid, map);
        }

        startObject(descriptor);
        m_out += "<< /Type /FontDescriptor /FontName /" + base + " /Flags 32 /FontBBox [";
        for (const int v : {font.facts.xMin, font.facts.yMin, font.facts.xMax, font.facts.yMax}) {
            num(m_out, v * scale);
            m_out += ' ';
        }
        m_out += "] /ItalicAngle 0 /Ascent ";
        num(m_out, font.facts.ascender * scale);
        m_out += " /Descent ";
        num(m_out, font.facts.descender * scale);
        m_out += " /CapHeight ";
        num(m_out, font.facts.ascender * scale);
        m_out += " /StemV 80 /FontFile2 ";
        integer(m_out, file);
        m_out += " 0 R >>\nendobj\n";

        startObject(cid);
        m_out += "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + base +
                 " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor ";
        integer(m_out, descriptor);
        m_out += " 0 R /CIDToGIDMap ";
        if (font.extraGlyph.empty()) {
            m_out += "/Identity";
        } else {
            integer(m_out, cidToGid);
            m_out += " 0 R";
        }
        m_out += " /DW 0 /W [";
        // Runs of consecutive codes share one list.
        std::vector<quint32> codes(font.used.begin(), font.used.end());
        for (const auto& [code, g] : font.extraGlyph) codes.push_back(code);
        // Codes 5, 6 and 9 with widths 500, 520 and 600 come out as 5 [500 520] 9 [600]. UINT_MAX
        // means that no list is open yet; it cannot be a code, as codes have two bytes. The extra
        // codes are appended last because they lie past the font's glyphs. A code missing from the
        // list would get the default width, 0.
        quint32 next = UINT_MAX;
        for (const quint32 code : codes) {
            if (code != next) {
                if (next != UINT_MAX) m_out += ']';
                m_out += ' ';
                integer(m_out, code);
                m_out += " [";
            } else {
                m_out += ' ';
            }
            const quint32 g = font.glyphOf(code);
            num(m_out, (g < font.facts.advances.size() ? font.facts.advances[g] : 0) * scale);
            next = code + 1;
        }
        if (next != UINT_MAX) m_out += ']';
        m_out += " ] >>\nendobj\n";

        startObject(font.object);
        m_out += "<< /Type /Font /Subtype /Type0 /BaseFont /" + base + " /Encoding /Identity-H /DescendantFonts [";
        integer(m_out, cid);
        m_out += " 0 R] /ToUnicode ";
        integer(m_out, toUnicode);
        m_out += " 0 R >>\nendobj\n";
    }

    static QByteArray unicodeMap(const Font& font) {
        QByteArray out(
            "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
            "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
            "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n");
        auto hex4 = [](uint v) { return QByteArray::number(v, 16).rightJustified(4, '0').toUpper(); };
        std::vector<std::pair<quint32, QString>> entries(font.unicode.begin(), font.unicode.end());
        // A bfchar block may hold at most 100 entries, so 250 go out as 100, 100 and 50. One code
        // may read as several characters: a ligature standing for fi gets 00660069. A glyph used
        // only with an empty text has no entry.
        for (size_t at = 0; at < entries.size(); at += 100) {
            const size_t n = qMin<size_t>(100, entries.size() - at);
            integer(out, qsizetype(n));
            out += " beginbfchar\n";
            for (size_t i = at; i < at + n; ++i) {
                out += '<' + hex4(entries[i].first) + "> <";
                for (const QChar c : entries[i].second) out += hex4(c.unicode());
                out += ">\n";
            }
            out += "endbfchar\n";
        }
        out += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
        return out;
    }

    // Barcodes --------------------------------------------------------------

    bool barcode(const PrintText& box) {
        ShapeDevice device;
        {
            // The inner scope ends the painter before the shapes are read and before the device
            // goes. The scale lets DrawBarcode work in the sheet's millimetres while the
            // recorder's shapes come out in dots. On failure nothing has been added to the page,
            // so the caller can go on and set the box as text.
            QPainter painter(&device);
            painter.scale(kDotsPerMm, kDotsPerMm);
            if (!DrawBarcode(painter, box)) return false;
        }
        endText();
        for (const Shape& s : device.recorder.shapes) {
            fillColor(s.color);
            pathOps(s.path);
            m_content += s.path.fillRule() == Qt::OddEvenFill ? "f*\n" : "f\n";
        }
        return true;
    }

    void pathOps(const QPainterPath& path) {
        for (int i = 0; i < path.elementCount(); ++i) {
            const QPainterPath::Element& e = path.elementAt(i);
            // QPainterPath stores a cubic curve as three elements in a row, two control points and
            // the end, which PDF takes as the operands of a single c. The loop's own step passes
            // one of them, hence i += 2 for the others.
            if (e.isCurveTo() && i + 2 < path.elementCount()) {
                for (int j = 0; j < 3; ++j) {
                    point(path.elementAt(i + j));
                    m_content += ' ';
                }
                m_content += "c\n";
                i += 2;
                continue;
            }
            point(e);
            m_content += e.isMoveTo() ? " m\n" : " l\n";
        }
    }

    void point(const QPointF& p) {
        num(m_content, p.x());
        m_content += ' ';
        num(m_content, p.y());
    }

    void rect(const QRectF& r) {
        point(r.topLeft());
        m_content += ' ';
        num(m_content, r.width());
        m_content += ' ';
        num(m_content, r.height());
    }

    // Lines and pictures ---------------------------------------------------

    void line(const PrintLine& l) {
        if (l.style == 0) return;
        endText();
        // A width of 2 is 2 * 25.4 / 96 = 0.529 mm, which at 600 dots to the inch would be 12.5
        // dots. Zero or less becomes 0, which PDF draws as the thinnest line the device has.
        const double width = l.width > 0 ? l.width * kPdfMmPerLinePixel * kDotsPerMm : 0;
        if (width != m_lineWidth) {
            num(m_content, width);
            m_content += " w\n";
            m_lineWidth = width;
        }
        if (l.style != m_dash) {
            // The pen's dash patterns, in line widths (a hairline's in screen pixels).
            static const std::map<qint32, std::vector<int>> kPatterns{
                {2, {4, 2}}, {3, {1, 2}}, {4, {4, 2, 1, 2}}, {5, {4, 2, 1, 2, 1, 2}}};
            const auto it = kPatterns.find(l.style);
            const double unit = width > 0 ? width : kPdfMmPerLinePixel * kDotsPerMm;
            m_content += '[';
            if (it != kPatterns.end())
                for (const int d : it->second) {
                    num(m_content, d * unit);
                    m_content += ' ';
                }
            m_content += "] 0 d\n";
            m_dash = l.style;
        }
        point(l.from * kDotsPerMm);
        m_content += " m ";
        point(l.to * kDotsPerMm);
        m_content += " l S\n";
    }

    void image(const PrintImage& picture) {
        if (!picture.visible || picture.image.isNull() || picture.rect.isEmpty()) return;
        endText();
        const int object = imageObject(picture.image);
        const QRectF r(picture.rect.topLeft() * kDotsPerMm, picture.rect.size() * kDotsPerMm);
        // A PDF picture fills the unit square with its top row at y = 1. The negative height, with
        // the bottom edge as origin, cancels the page's flip; a positive height would show it
        // upside down. q and Q keep this matrix from whatever is drawn next.
        m_content += "q ";
        num(m_content, r.width());
        m_content += " 0 0 ";
        num(m_content, -r.height());
        m_content += ' ';
        num(m_content, r.left());
        m_content += ' ';
        num(m_content, r.bottom());
        m_content += " cm /Im";
        integer(m_content, object);
        m_content += " Do Q\n";
    }

    // A viewer smooths colours and transparency apart: a transparent pixel
    // takes the colour of its visible neighbours, or its black would fringe
    // every edge.
    static QImage bleedIntoTransparent(const QImage& img) {
        // Neighbours are read from img and not from out, so a colour spreads by one pixel only and
        // the result does not depend on the scan order. Two visible neighbours with red 200 and
        // 100 give 150. The alpha stays 0, and a pixel with no visible neighbour keeps its colour.
        // The picture must have 32 bits per pixel, as the caller sees to.
        QImage out = img;
        const int w = img.width(), h = img.height();
        for (int y = 0; y < h; ++y) {
            QRgb* row = reinterpret_cast<QRgb*>(out.scanLine(y));
            for (int x = 0; x < w; ++x) {
                if (qAlpha(row[x]) != 0) continue;
                int r = 0, g = 0, b = 0, n = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        if (x + dx < 0 || x + dx >= w || y + dy < 0 || y + dy >= h) continue;
                        const QRgb p = reinterpret_cast<const QRgb*>(img.constScanLine(y + dy))[x + dx];
                        if (qAlpha(p) == 0) continue;
                        r += qRed(p);
                        g += qGreen(p);
                        b += qBlue(p);
                        ++n;
                    }
                if (n > 0) row[x] = qRgba(r / n, g / n, b / n, 0);
            }
        }
        return out;
    }

    // The picture as an image object, written once however often it is shown
    // (a logo is loaded again for each page: its pixels tell it is the same).
    int imageObject(const QImage& source) {
        QCryptographicHash hash(QCryptographicHash::Sha1);
        // Size and format go in ahead of the bytes, so equal bytes shaped 10 by 20 and 20 by 10
        // stay two pictures.
        hash.addData(QByteArray::number(source.width()) + 'x' + QByteArray::number(source.height()) + '/' +
                     QByteArray::number(int(source.format())));
        hash.addData(QByteArrayView(reinterpret_cast<const char*>(source.constBits()), source.sizeInBytes()));
        const QByteArray key = hash.result();
        const auto found = m_images.find(key);
        if (found != m_images.end()) return found->second;
        const bool gray = source.isGrayscale() && !source.hasAlphaChannel();
        QImage img = source.convertToFormat(gray ? QImage::Format_Grayscale8
                                                 : source.hasAlphaChannel() ? QImage::Format_ARGB32
                                                                            : QImage::Format_RGB888);
        if (img.format() == QImage::Format_ARGB32) img = bleedIntoTransparent(img);
        const int w = img.width(), h = img.height();
        QByteArray pixels, alpha;
        pixels.reserve(qsizetype(w) * h * (gray ? 1 : 3));
        // Rows are copied one at a time because QImage pads them to four bytes: an RGB888 row of 5
        // pixels uses 15 bytes of 16, and the padding must not reach the PDF. Only the last case
        // fills alpha, and a non-empty alpha is what asks for the mask below.
        for (int y = 0; y < h; ++y) {
            const uchar* row = img.constScanLine(y);
            if (gray) pixels.append(reinterpret_cast<const char*>(row), w);
            else if (img.format() == QImage::Format_RGB888) pixels.append(reinterpret_cast<const char*>(row), qsizetype(w) * 3);
            else
                for (int x = 0; x < w; ++x) {
                    const QRgb p = reinterpret_cast<const QRgb*>(row)[x];
                    pixels.append(char(qRed(p)));
                    pixels.append(char(qGreen(p)));
                    pixels.append(char(qBlue(p)));
                    alpha.append(char(qAlpha(p)));
                }
        }
        // Smoothed when scaled, as the sheet's painter draws pictures.
        QByteArray common = "/Type /XObject /Subtype /Image /Width " + QByteArray::number(w) + " /Height " +
                            QByteArray::number(h) + " /BitsPerComponent 8 /Interpolate true";
        QByteArray dictionary = common + (gray ? " /ColorSpace /DeviceGray" : " /ColorSpace /DeviceRGB");
        if (!alpha.isEmpty()) {
            const int mask = reserveObject();
            writeStream(mask, alpha, common + " /ColorSpace /DeviceGray");
            dictionary += " /SMask " + QByteArray::number(mask) + " 0 R";
        }
        const int object = reserveObject();
        writeStream(object, pixels, dictionary);
        m_images.emplace(key, object);
        return object;
    }

    QFile m_file;
    QString m_title;
    double m_width = 0, m_height = 0;  // points
    bool m_ok = false;
    QByteArray m_out;  // the file's next bytes
    qint64 m_written = 0;
    std::vector<qint64> m_offsets;  // by object number
    std::vector<int> m_pages;
    std::map<QString, Font> m_fonts;
    std::map<QByteArray, int> m_images;  // by picture, its object

    // The page being written.
    QByteArray m_content;
    QColor m_fill;
    double m_lineWidth = -1;
    qint32 m_dash = -1;
    bool m_inText = false, m_lineStarted = false;
    long long m_lineX = 0, m_lineY = 0;
    const Font* m_font = nullptr;
    double m_fontSize = 0;
};

}  // namespace

std::unique_ptr<SheetSink> OpenPdfSink(const QString& path, int orientation, const QString& title) {
    // The pointer is never null: a path that cannot be opened shows only when add or finish
    // returns false.
    return std::make_unique<PdfWriter>(path, orientation, title);
}

}  // namespace Print
