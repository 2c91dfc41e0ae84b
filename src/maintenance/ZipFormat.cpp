/*
 * Converts names, comments and timestamps between Qt types and the byte forms a zip archive holds.
 * A name is encoded to Windows-1252 and then passed through a byte table; reading undoes the two
 * steps in reverse order. Comments take the encoding step alone. Dates and times are packed into
 * 16-bit fields.
 */
#include "maintenance/ZipFormat.h"

#include <QHash>
#include <QStringDecoder>
#include <QStringEncoder>
#include <array>

namespace Maintenance {

namespace {

// The 38 pairs: Windows-1252 byte, code page 437 byte.
constexpr std::array<std::pair<quint8, quint8>, 38> kNameTable{{
    {0xE4, 0x84}, {0xF6, 0x94}, {0xFC, 0x81}, {0xDF, 0xE1}, {0xC4, 0x8E}, {0xD6, 0x99}, {0xDC, 0x9A}, {0xC7, 0x80},
    {0xE9, 0x82}, {0xE2, 0x83}, {0xE0, 0x85}, {0xE5, 0x86}, {0xE7, 0x87}, {0xEA, 0x88}, {0xEB, 0x89}, {0xE8, 0x8A},
    {0xEF, 0x8B}, {0xEE, 0x8C}, {0xC5, 0x8F}, {0xC9, 0x90}, {0xF4, 0x93}, {0xFB, 0x96}, {0xF9, 0x97}, {0xB6, 0x14},
    {0xE6, 0x91}, {0xC6, 0x92}, {0xA2, 0x9B}, {0xA3, 0x9C}, {0xAA, 0xA6}, {0xBA, 0xA7}, {0xBD, 0xAB}, {0xBC, 0xAC},
    {0xD8, 0xED}, {0xB1, 0xF1}, {0xF7, 0xF6}, {0xB2, 0xFD}, {0xA7, 0x15}, {0xA5, 0x9D},
}};

// Byte to byte, each way; a byte outside the table maps to itself. Each byte
// is converted once, so a byte produced by one pair is never taken by another.
struct Tables {
    std::array<quint8, 256> toArchive{};
    std::array<quint8, 256> fromArchive{};
    Tables() {
        // The identity fill comes first so that the pairs then overwrite their own slots: 0xE9
        // goes to 0x82, and 0x82 comes back as 0xE9.
        for (int b = 0; b < 256; ++b) toArchive[b] = fromArchive[b] = quint8(b);
        for (const auto& [w, d] : kNameTable) toArchive[w] = d;
        for (const auto& [w, d] : kNameTable) fromArchive[d] = w;
    }
};

const Tables& tables() {
    // Built once, on the first call, and shared by both directions.
    static const Tables t;
    return t;
}

}  // namespace

QByteArray CommentToArchive(const QString& text) {
    QStringEncoder enc("windows-1252", QStringConverter::Flag::Default);
    QByteArray out = enc.encode(text);
    return out;
}

QString CommentFromArchive(const QByteArray& bytes) {
    QStringDecoder dec("windows-1252");
    return dec.decode(bytes);
}

QByteArray NameToArchive(const QString& name) {
    QByteArray bytes = CommentToArchive(name);
    // char may be signed, so without the quint8 cast a byte above 0x7F could index below the
    // array.
    for (char& c : bytes) c = char(tables().toArchive[quint8(c)]);
    return bytes;
}

QString NameFromArchive(const QByteArray& bytes) {
    QByteArray w = bytes;
    for (char& c : w) c = char(tables().fromArchive[quint8(c)]);
    return CommentFromArchive(w);
}

quint16 DosDate(const QDate& date) {
    // 15 March 2024 packs as 15 + (3 << 5) + (44 << 9) = 22639.
    return quint16((date.day() & 0x1F) | (date.month() & 0x0F) << 5 | ((date.year() - 1980) & 0x7F) << 9);
}

quint16 DosTime(const QTime& time) {
    // Seconds are halved to fit five bits, so an odd second is lost: 14:30:25 reads back as
    // 14:30:24.
    return quint16(((time.second() / 2) & 0x1F) | (time.minute() & 0x3F) << 5 | (time.hour() & 0x1F) << 11);
}

QDateTime FromDos(quint16 date, quint16 time) {
    const QDate d(1980 + (date >> 9), (date >> 5) & 0x0F, date & 0x1F);
    const QTime t((time >> 11) & 0x1F, (time >> 5) & 0x3F, (time & 0x1F) * 2);
    // A zero date field has month 0 and day 0, and a seconds field of 30 or 31 gives 60 or 62;
    // both end here as an invalid QDateTime.
    if (!d.isValid() || !t.isValid()) return {};
    return QDateTime(d, t);
}

}  // namespace Maintenance
