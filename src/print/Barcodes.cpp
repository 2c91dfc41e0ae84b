/*
 * Turns strings written for a barcode font back into their data and paints the matching zint
 * symbol as vector shapes. BarcodeSize and DrawBarcode both go through symbolFor, which picks a
 * decoder from the font family, verifies the check character and hands the data to encode. The
 * symbol comes back measured in modules, and moduleMm turns modules into millimetres, so the
 * measured and drawn sizes agree for the same text and font. A string that fails decoding yields a
 * null symbol, which becomes an empty size or false. The only state kept between calls is the
 * per-thread family cache in BarcodeFamily.
 */
#include "print/Barcodes.h"

#include "print/DisplayList.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <zint.h>

#include <memory>

namespace Print {

namespace {

// One module (narrow bar) per em / 32: a 36-point font draws 0.40 mm bars.
constexpr double kModulesPerEm = 32.0;
constexpr float kBarHeight = 40.0f;  // in modules
// Human-readable text is drawn as outlines of a font that large, then scaled.
constexpr int kOutlinePixels = 1000;

// ZBarcode_Delete also frees the vector drawing, so rectangles and strings reached through
// s->vector are valid only while the Symbol lives.
struct SymbolDeleter {
    void operator()(zint_symbol* s) const { ZBarcode_Delete(s); }
};
using Symbol = std::unique_ptr<zint_symbol, SymbolDeleter>;

// Maps a font character to its Code 128 value: 32 to 126 give 0 to 94, and 200 to 211 give 95 to
// 106. The start characters 209 and 210 thus read as 104 (set B) and 105 (set C), and 211 as 106,
// the stop. Anything else is -1.
int code128Value(QChar c) {
    const int code = c.unicode();
    if (code >= 32 && code <= 126) return code - 32;
    if (code >= 200 && code <= 211) return code - 105;
    return -1;
}

// Encodes with vector output at one unit per module; null when zint refuses.
Symbol encode(int symbology, int inputMode, const QByteArray& data) {
    Symbol s(ZBarcode_Create());
    if (!s) return nullptr;
    s->symbology = symbology;
    s->input_mode = inputMode;
    s->output_options |= BARCODE_QUIET_ZONES;
    s->height = kBarHeight;
    s->scale = 0.5f;
    // Return codes below ZINT_ERROR are warnings, and the symbol is still used.
    if (ZBarcode_Encode(s.get(), reinterpret_cast<const unsigned char*>(data.constData()), int(data.size())) >= ZINT_ERROR)
        return nullptr;
    if (ZBarcode_Buffer_Vector(s.get(), 0) >= ZINT_ERROR || !s->vector) return nullptr;
    return s;
}

Symbol symbolFor(const QString& text, const QFont& font) {
    switch (BarcodeFamily(font.family())) {
    case BarcodeKind::Ean13: {
        const QString digits = DecodeEan13Font(text);
        if (digits.isEmpty()) return nullptr;
        // zint adds the check digit itself; it was checked while decoding.
        return encode(BARCODE_EANX, DATA_MODE, digits.left(12).toLatin1());
    }
    case BarcodeKind::Code128: {
        const QString data = DecodeCode128Font(text);
        if (data.isEmpty()) return nullptr;
        const QString gs1 = Gs1Bracketed(data);
        // GS1-128 puts FNC1 after the start character; data that is not GS1
        // stays a plain Code 128 symbol.
        if (!gs1.isEmpty()) {
            // The first try lets zint check the GS1 contents; the second skips those checks, so
            // data it objects to still prints as GS1-128. If both fail, the plain Code 128 below
            // is used.
            if (Symbol s = encode(BARCODE_GS1_128, GS1_MODE, gs1.toLatin1())) return s;
            if (Symbol s = encode(BARCODE_GS1_128, GS1_MODE | GS1NOCHECK_MODE, gs1.toLatin1())) return s;
        }
        return encode(BARCODE_CODE128, DATA_MODE, data.toLatin1());
    }
    case BarcodeKind::None: break;
    }
    return nullptr;
}

double moduleMm(const QFont& font) {
    double points = font.pointSizeF();
    // A font sized in pixels reports no point size, so its pixels are converted at 96 per inch: 16
    // pixels become 12 points. With neither size set, 12 points are assumed.
    if (points <= 0) points = font.pixelSize() > 0 ? font.pixelSize() * 72.0 / 96.0 : 12.0;
    return points * 25.4 / 72.0 / kModulesPerEm;
}

}  // namespace

BarcodeKind BarcodeFamily(const QString& family) {
    // Asked for every cell of a list, in the few families a job uses.
    thread_local QString lastFamily;
    thread_local BarcodeKind lastKind = BarcodeKind::None;
    thread_local bool known = false;
    if (known && family == lastFamily) return lastKind;
    QString f = family.toLower();
    f.remove(QLatin1Char(' ')).remove(QLatin1Char('-')).remove(QLatin1Char('_'));
    // Blanks, dashes and underscores are gone by now, so "Code EAN-13" matches as "codeean13".
    // EAN-13 is tested first and wins if a name contains both.
    lastKind = f.contains(QLatin1String("ean13")) ? BarcodeKind::Ean13
               : f.contains(QLatin1String("128"))  ? BarcodeKind::Code128
                                                   : BarcodeKind::None;
    lastFamily = family;
    known = true;
    return lastKind;
}

QString DecodeEan13Font(const QString& text) {
    // Expected layout: one plain digit, six letters from A to T, '*', six letters from a to j,
    // '+'. A to J and K to T both stand for 0 to 9.
    if (text.size() != 15 || text[7] != QLatin1Char('*') || text[14] != QLatin1Char('+')) return {};
    QString digits;
    for (int i = 0; i < 14; ++i) {
        if (i == 7) continue;
        const char16_t c = text[i].unicode();
        int d = -1;
        if (i == 0 && c >= '0' && c <= '9') d = c - '0';
        else if (i >= 1 && i <= 6 && c >= 'A' && c <= 'J') d = c - 'A';
        else if (i >= 1 && i <= 6 && c >= 'K' && c <= 'T') d = c - 'K';
        else if (i >= 8 && c >= 'a' && c <= 'j') d = c - 'a';
        if (d < 0) return {};
        digits += QChar(u'0' + d);
    }
    int sum = 0;
    // Digits at odd indexes weigh 3, the others 1, check digit included, and the total must be a
    // multiple of 10. For "3HGKLMA*aaecfe+" the digits are 3760120004254 and the sum is 54 + 16 =
    // 70.
    for (int i = 0; i < 13; ++i) sum += (digits[i].unicode() - u'0') * (i % 2 == 1 && i < 12 ? 3 : 1);
    return sum % 10 == 0 ? digits : QString();
}

QString DecodeCode128Font(const QString& text) {
    if (text.size() < 3) return {};
    const int start = code128Value(text[0]);
    if (code128Value(text[text.size() - 1]) != 106 || (start != 104 && start != 105)) return {};
    // The check character weighs every character before it by its position.
    int sum = start;
    for (qsizetype p = 1; p < text.size() - 2; ++p) {
        const int v = code128Value(text[p]);
        if (v < 0 || v > 102) return {};
        sum += int(p) * v;
    }
    // Example: characters 210, ',', '.', 211 have values 105, 12, 14, 106. The sum 105 + 1 × 12 =
    // 117 leaves 14 modulo 103, which matches the check character, and the data is "12".
    if (sum % 103 != code128Value(text[text.size() - 2])) return {};

    QString data;
    bool setC = start == 105;
    for (qsizetype p = 1; p < text.size() - 2; ++p) {
        const int v = code128Value(text[p]);
        // In set C a value below 100 is two digits, zero-padded so that 5 gives "05", and 100
        // switches to set B. In set B, 99 switches back. Other function values, FNC1 included,
        // reject the whole string.
        if (setC) {
            if (v < 100) data += QString::number(v).rightJustified(2, QLatin1Char('0'));
            else if (v == 100) setC = false;
            else return {};
        } else {
            if (v < 95) data += QChar(char16_t(v + 32));
            else if (v == 99) setC = true;
            else return {};
        }
    }
    return data;
}

QString Gs1Bracketed(const QString& data) {
    struct Ai {
        const char* prefix;
        int aiLength;
        int dataLength;  // 0: variable, runs to the end (no separator in the font string)
    };
    // No prefix here begins another, so the order of entries does not affect the match. "310" is
    // matched on three characters, but its identifier takes a fourth.
    static const Ai table[] = {{"01", 2, 14}, {"02", 2, 14}, {"11", 2, 6}, {"13", 2, 6}, {"15", 2, 6},
                               {"17", 2, 6},  {"310", 4, 6}, {"10", 2, 0}, {"21", 2, 0}};
    QString out;
    qsizetype p = 0;
    while (p < data.size()) {
        const Ai* found = nullptr;
        for (const Ai& ai : table)
            if (data.mid(p).startsWith(QLatin1String(ai.prefix))) {
                found = &ai;
                break;
            }
        if (!found || p + found->aiLength > data.size()) return {};
        const QString id = data.mid(p, found->aiLength);
        p += found->aiLength;
        // A variable-length value swallows the rest, so such an identifier can only come last:
        // "1526013110AB12" gives "[15]260131[10]AB12". An identifier with nothing after it rejects
        // the data.
        const qsizetype length = found->dataLength ? found->dataLength : data.size() - p;
        if (length < 1 || p + length > data.size()) return {};
        const QString value = data.mid(p, length);
        if (found->dataLength)
            for (const QChar c : value)
                if (!c.isDigit() || c.unicode() > '9') return {};
        out += QLatin1Char('[') + id + QLatin1Char(']') + value;
        p += length;
    }
    return out;
}

QSizeF BarcodeSize(const QString& text, const QFont& font) {
    const Symbol s = symbolFor(text, font);
    if (!s) return {};
    const double x = moduleMm(font);
    return {s->vector->width * x, s->vector->height * x};
}

bool DrawBarcode(QPainter& painter, const PrintText& box) {
    if (!box.visible) return false;
    const Symbol s = symbolFor(box.text, box.font);
    if (!s) return false;
    const double x = moduleMm(box.font);
    painter.save();
    painter.translate(box.rect.topLeft());
    // From here one painter unit is one module, which requires the painter to be in millimetres on
    // entry. Only the top left corner of the box counts; the symbol is not fitted to its size.
    painter.scale(x, x);
    painter.setPen(Qt::NoPen);
    // Quiet zones must stay clear whatever was drawn beneath.
    painter.fillRect(QRectF(0, 0, s->vector->width, s->vector->height), Qt::white);
    painter.setBrush(box.color);
    for (const zint_vector_rect* r = s->vector->rectangles; r; r = r->next)
        painter.drawRect(QRectF(r->x, r->y, r->width, r->height));

    // Digits as outlines: the same shapes on screen, paper and PDF, with no
    // dependence on the device's font resolution.
    QFont digits(QStringLiteral("Liberation Sans"));
    digits.setStyleHint(QFont::SansSerif);
    digits.setPixelSize(kOutlinePixels);
    const QFontMetricsF metrics(digits);
    for (const zint_vector_string* t = s->vector->strings; t; t = t->next) {
        const QString str = QString::fromUtf8(reinterpret_cast<const char*>(t->text), t->length);
        // Brings the large outline font down to the text size zint asks for, in modules; the width
        // measured at the large size is scaled alike.
        const double k = t->fsize / kOutlinePixels;
        const double width = metrics.horizontalAdvance(str) * k;
        // Text is centred on t->x by default; halign 1 starts it there and 2 ends it there.
        double left = t->x - width / 2;
        if (t->halign == 1) left = t->x;
        else if (t->halign == 2) left = t->x - width;
        QPainterPath path;
        path.addText(0, 0, digits, str);
        painter.save();
        // The path starts at the origin on its baseline, so t->y places the baseline, not the top
        // of the digits.
        painter.translate(left, t->y);
        painter.scale(k, k);
        painter.drawPath(path);
        painter.restore();
    }
    painter.restore();
    return true;
}

}  // namespace Print
