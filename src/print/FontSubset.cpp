/*
 * Reads measurements out of a font's TrueType tables and builds a smaller font program holding
 * only the glyphs asked for. SubsetTrueType keeps the glyph count and numbering: a glyph left out
 * becomes an empty outline, so glyph numbers already used in drawn text stay valid. It gathers the
 * glyphs, rebuilds glyf and loca, blanks unused metrics, then writes the table directory and the
 * tables. Reads go through u16, which returns 0 beyond the end of a table.
 */
#include "print/FontSubset.h"

#include <map>

namespace Print {

namespace {

// TrueType numbers are big-endian. The quint8 casts matter where char is signed: without them a
// byte such as 0xFF would extend its sign over the high bits.
quint16 u16(const QByteArray& b, qsizetype at) {
    if (at < 0 || at + 2 > b.size()) return 0;
    return quint16((quint8(b[at]) << 8) | quint8(b[at + 1]));
}

qint16 i16(const QByteArray& b, qsizetype at) { return qint16(u16(b, at)); }

quint32 u32(const QByteArray& b, qsizetype at) { return (quint32(u16(b, at)) << 16) | u16(b, at + 2); }

void put16(QByteArray& b, quint16 v) {
    b.append(char(v >> 8));
    b.append(char(v & 0xFF));
}

void put32(QByteArray& b, quint32 v) {
    put16(b, quint16(v >> 16));
    put16(b, quint16(v & 0xFFFF));
}

// Unlike the readers this has no bounds check; the caller must know that both bytes exist.
void set16(QByteArray& b, qsizetype at, quint16 v) {
    b[at] = char(v >> 8);
    b[at + 1] = char(v & 0xFF);
}

// The array reference only accepts tags of exactly four characters plus the terminator. Qt returns
// an empty array for a table the font lacks.
QByteArray table(const QRawFont& font, const char (&tag)[5]) {
    return font.fontTable(tag);
}

// The offsets of each glyph's outline in glyf (count + 1 of them).
std::vector<quint32> glyphOffsets(const QByteArray& head, const QByteArray& loca, int count) {
    std::vector<quint32> offsets(size_t(count) + 1, 0);
    // Short offsets are stored halved: a stored 100 means byte 200. Glyph g runs from entry g to
    // entry g + 1, hence the extra entry at the end.
    const bool longOffsets = i16(head, 50) == 1;
    for (int i = 0; i <= count; ++i) offsets[size_t(i)] = longOffsets ? u32(loca, i * 4) : quint32(u16(loca, i * 2)) * 2;
    return offsets;
}

// Sums big-endian 32-bit words, wrapping on overflow. Missing bytes at the end count as zero, so
// the sum is the same with or without the padding: 00 00 00 01 02 gives 0x02000001.
quint32 checksum(const QByteArray& data) {
    quint32 sum = 0;
    for (qsizetype i = 0; i < data.size(); i += 4) {
        quint32 word = 0;
        for (int j = 0; j < 4; ++j) word = (word << 8) | (i + j < data.size() ? quint8(data[i + j]) : 0);
        sum += word;
    }
    return sum;
}

}  // namespace

// Callers must test ok: an early return leaves it false, possibly with some fields already filled
// in.
TrueTypeFacts ReadTrueTypeFacts(const QRawFont& font) {
    TrueTypeFacts f;
    const QByteArray head = table(font, "head");
    const QByteArray hhea = table(font, "hhea");
    const QByteArray maxp = table(font, "maxp");
    const QByteArray hmtx = table(font, "hmtx");
    // The sizes cover the furthest fields read from each table. A font without glyf and loca has
    // no TrueType outlines and is refused.
    if (head.size() < 54 || hhea.size() < 36 || maxp.size() < 6 || table(font, "glyf").isEmpty() ||
        table(font, "loca").isEmpty())
        return f;
    f.unitsPerEm = u16(head, 18) > 0 ? u16(head, 18) : 1000;
    f.xMin = i16(head, 36);
    f.yMin = i16(head, 38);
    f.xMax = i16(head, 40);
    f.yMax = i16(head, 42);
    f.ascender = i16(hhea, 4);
    f.descender = i16(hhea, 6);
    const int metrics = u16(hhea, 34);
    const int count = u16(maxp, 4);
    if (metrics < 1 || hmtx.size() < metrics * 4) return f;
    f.advances.resize(size_t(count));
    // Glyphs past the last full record share its advance: with 3 records, glyph 10 reads the one
    // at byte 8.
    for (int g = 0; g < count; ++g) f.advances[size_t(g)] = u16(hmtx, qMin(g, metrics - 1) * 4);
    f.ok = true;
    return f;
}

// Returns an empty array when the font cannot be subset. Wanted numbers beyond the glyph count are
// ignored.
QByteArray SubsetTrueType(const QRawFont& font, const std::set<quint32>& wanted) {
    QByteArray head = table(font, "head");
    const QByteArray hhea = table(font, "hhea");
    const QByteArray maxp = table(font, "maxp");
    const QByteArray loca = table(font, "loca");
    const QByteArray glyf = table(font, "glyf");
    QByteArray hmtx = table(font, "hmtx");
    if (head.size() < 54 || hhea.size() < 36 || maxp.size() < 6 || loca.isEmpty() || glyf.isEmpty()) return {};
    const int count = u16(maxp, 4);
    const std::vector<quint32> offsets = glyphOffsets(head, loca, count);
    // Empty for a glyph without an outline, such as a space, and for offsets that are reversed or
    // run past glyf.
    auto outline = [&](quint32 g) -> QByteArray {
        if (g >= quint32(count)) return {};
        const quint32 from = offsets[g], to = offsets[g + 1];
        if (to <= from || to > quint32(glyf.size())) return {};
        return glyf.mid(from, to - from);
    };

    // The glyphs kept: glyph 0, those asked, and the parts of composite glyphs.
    std::set<quint32> kept{0};
    std::vector<quint32> pending(wanted.begin(), wanted.end());
    while (!pending.empty()) {
        const quint32 g = pending.back();
        pending.pop_back();
        // Skipping glyphs already kept also ends the loop when composite glyphs refer to each
        // other.
        if (g >= quint32(count) || !kept.insert(g).second) continue;
        const QByteArray data = outline(g);
        // The first field is the contour count, negative for a composite. The component records
        // start after the 10-byte glyph header.
        if (data.size() < 10 || i16(data, 0) >= 0) continue;
        qsizetype at = 10;
        for (;;) {
            const quint16 flags = u16(data, at);
            pending.push_back(u16(data, at + 2));
            // A record's length depends on its flags: 4 bytes, then 4 or 2 of arguments, then 2, 4
            // or 8 of scaling. Flags 0x0029 give 4 + 4 + 2 = 10, so a record at 10 is followed by
            // one at 20.
            at += 4 + ((flags & 0x0001) ? 4 : 2);
            if (flags & 0x0008) at += 2;
            else if (flags & 0x0040) at += 4;
            else if (flags & 0x0080) at += 8;
            if (!(flags & 0x0020) || at >= data.size()) break;
        }
    }

    QByteArray newGlyf, newLoca;
    newLoca.reserve((count + 1) * 4);
    // The offset is stored before the glyph is added, so a dropped glyph has the same start and
    // end. If glyph 0 takes 50 bytes, padded to 52, and glyph 1 is dropped, loca begins 0, 52, 52.
    for (int g = 0; g < count; ++g) {
        put32(newLoca, quint32(newGlyf.size()));
        if (!kept.count(quint32(g))) continue;
        newGlyf += outline(quint32(g));
        while (newGlyf.size() % 4) newGlyf.append('\0');
    }
    put32(newLoca, quint32(newGlyf.size()));

    // Metrics of glyphs left out are zeroed: they then pack to almost nothing.
    const int metrics = u16(hhea, 34);
    for (int g = 0; g < count; ++g) {
        if (kept.count(quint32(g))) continue;
        // Full records take 4 bytes, later glyphs only a 2-byte side bearing: with 3 records,
        // glyph 5 is at 12 + 4 = 16.
        const qsizetype at = g < metrics ? g * 4 : metrics * 4 + (g - metrics) * 2;
        const int width = g < metrics ? 4 : 2;
        if (at + width <= hmtx.size())
            for (int i = 0; i < width; ++i) hmtx[at + i] = '\0';
    }

    head[8] = head[9] = head[10] = head[11] = '\0';  // checkSumAdjustment
    // Must match the 32-bit entries written to newLoca; otherwise a reader would take them for
    // halved 16-bit offsets.
    set16(head, 50, 1);                               // long loca offsets

    // Tables in tag order, as the directory wants them.
    std::map<QByteArray, QByteArray> tables{{"cvt ", table(font, "cvt ")}, {"fpgm", table(font, "fpgm")},
                                            {"glyf", newGlyf},             {"head", head},
                                            {"hhea", hhea},                {"hmtx", hmtx},
                                            {"loca", newLoca},             {"maxp", maxp},
                                            {"prep", table(font, "prep")}};
    // Drops tables the font does not have, so that the directory lists none of zero length.
    for (auto it = tables.begin(); it != tables.end();) it = it->second.isEmpty() ? tables.erase(it) : std::next(it);

    const int n = int(tables.size());
    // The directory header wants the largest power of two not above n. With 9 tables that is 8, so
    // the three fields are 128, 3 and 16.
    int power = 1, log2 = 0;
    while (power * 2 <= n) {
        power *= 2;
        ++log2;
    }
    QByteArray out;
    put32(out, 0x00010000);
    put16(out, quint16(n));
    put16(out, quint16(power * 16));
    put16(out, quint16(log2));
    put16(out, quint16(n * 16 - power * 16));
    // Table data starts after the 12-byte header and one 16-byte entry per table: at 156 for 9
    // tables.
    quint32 offset = quint32(12 + n * 16);
    for (const auto& [tag, data] : tables) {
        out += tag;
        put32(out, checksum(data));
        put32(out, offset);
        // The entry holds the true length, while the offset advances by the padded one: 54 bytes
        // take up 56.
        put32(out, quint32(data.size()));
        offset += quint32((data.size() + 3) & ~3);
    }
    // Must follow the same order and padding as the loop above, or the offsets in the directory
    // point to the wrong data.
    for (const auto& [tag, data] : tables) {
        out += data;
        while (out.size() % 4) out.append('\0');
    }
    return out;
}

}  // namespace Print
