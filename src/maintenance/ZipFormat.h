#pragma once
// What the zip writer and reader share: the record layouts' constants, the
// entry-name character table and the DOS date fields.
#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace Maintenance {

constexpr quint32 LocalSignature = 0x04034B50;
constexpr quint32 CentralSignature = 0x02014B50;
constexpr quint32 EndSignature = 0x06054B50;
constexpr int LocalHeaderSize = 30;
constexpr int CentralRecordSize = 46;
constexpr int EndRecordSize = 22;
// The end record counts entries as signed 16-bit numbers; sizes and offsets
// are handled as signed 32-bit numbers.
constexpr int MaxEntries = 32767;
constexpr qint64 MaxSize = 0x7FFFFFFF;

// Entry name as stored: Windows-1252 bytes, the characters of the table
// replaced by their code page 437 byte (ConvertName, direction 0).
QByteArray NameToArchive(const QString& name);
// The other way (any other direction): a table byte reads as its
// Windows-1252 character, any other byte as itself in Windows-1252.
QString NameFromArchive(const QByteArray& bytes);
// Windows-1252 text of a comment, without conversion.
QByteArray CommentToArchive(const QString& text);
QString CommentFromArchive(const QByteArray& bytes);

// The DOS fields; each part keeps only its low bits (a year before 1980 wraps).
quint16 DosDate(const QDate& date);
quint16 DosTime(const QTime& time);
// Date and time of the two fields, without any time-zone change; invalid for
// fields that name no date.
QDateTime FromDos(quint16 date, quint16 time);

// Little-endian reading and writing.
inline void Put16(QByteArray& out, quint32 v) {
    out.append(char(v & 0xFF));
    out.append(char((v >> 8) & 0xFF));
}
inline void Put32(QByteArray& out, quint32 v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}
inline quint32 Get16(const char* p) { return quint32(quint8(p[0])) | quint32(quint8(p[1])) << 8; }
inline quint32 Get32(const char* p) { return Get16(p) | Get16(p + 2) << 16; }

}  // namespace Maintenance
