#pragma once
// Shared text, number and keyed-list utilities (no widgets: the list and
// control procedures are in ListUtils.h).
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <QVariantList>

namespace KorvaneFunctions {

// The line break of the texts the program writes and shows.
inline const QString CrLf = QStringLiteral("\r\n");

// Every "." and "," replaced by DecimalSeparator, before a text is read as a number.
QString Decimales(QString text);
// A typed number as a whole number (either decimal separator, halves to
// even); a text that is no number fails (error 13).
qint32 TypedWhole(const QString& text);
// The same, 0 for a text that is no number.
qint32 TypedWholeOrZero(const QString& text);
// "dd/mm/yyyy hh:nn".
QString TimeDate(const QDateTime& value);
// The date and time with the seconds dropped, as the date and time pickers keep them.
QDateTime ToTheMinute(const QDateTime& value);
// A typed number, whichever decimal separator was typed.
bool IsTypedNumber(const QString& text);
// The part of the text counted from its end: MidRev(t, 2) drops the last
// character, MidRev(t, 1, n) gives the last n; a negative length reads to the
// start of the text. start < 1 → error 5.
QString MidRev(const QString& text, int start, int length = -1);
// Carriage-return line-feed pairs removed at the start, then at the end.
QString TrimCRLF(const QString& text);
// A field of a ";"-separated file: a text holding ";", a double quote or a
// line break is enclosed in double quotes, its quotes doubled.
QString CSVField(const QString& text);
// Query-value encoding: every character of the ANSI code page but A-Z, a-z,
// 0-9 as "%XX" of its code ("a b%" → "a%20b%25", "é" → "%E9"); others stay.
QString URLEncode(const QString& text);
// Lower case, French accents folded to upper-case letters, "-" read as a
// blank, then only the characters found in `allowed` kept.
QString UCleanNoSpace(const QString& text, const QString& allowed);
// Upper case, accents folded, only A-Z and 0-9 kept (search keys, command words).
QString NormalizeText(const QString& text);
// French accented small letters to their base letter; case kept ("Étable" stays).
QString CleanAccents(const QString& text);

// Waits up to 30000 ms (a longer or unreadable request returns at once),
// processing window events when asked.
void Pause(double milliseconds, bool processEvents);
// The workstation's beep as "Main"/"BeepFrequency" says: 0 the system beep,
// above 0 a tone of that many hertz for 300 ms, below 0 nothing.
void DoBeep();

// A new list holding the value first, then the old elements in order.
QVariantList ArrayAppend(const QVariantList& list, const QVariant& value);
// Same on a variant: a variant that holds no list is returned unchanged.
QVariant ArrayAppend(const QVariant& list, const QVariant& value);

// Empties a keyed or plain list by removing its last member until none is left.
template <typename List>
void ClearCollection(List& list) {
    while (!list.isEmpty()) list.removeLast();
}

// Writes the text in the ANSI code page from the first byte of the file
// (created when missing, not emptied), then closes it: yes when all went well.
bool FileCanOpen(const QString& path, const QString& text);
// The lines of a Windows-1252 text file (CR LF, CR or LF ends; no empty last
// line for the final line end). Fails with error 75 when it cannot be read.
QStringList ReadTextLines(const QString& path);
// Writes the bytes as they are, replacing the file's contents (the old file
// stays whole until the new one is complete); raises a file access error
// naming the path when the file cannot be written.
void WriteFileBytes(const QString& path, const QByteArray& bytes);

}  // namespace KorvaneFunctions
