#pragma once
// Numbers, text forms and date formats as the original program computes them,
// so that stored values, printed figures and exchanged files stay the same.
//
// Call shapes used everywhere:
//
//   using namespace Compat;                       // or KorvaneFunctions::CInt(...)
//   qint16 n = CInt(txt);                         // "12,5" → 12 (half to even), "abc" → error 13
//   qint32 id = CLng(query.value(0));             // NULL field → error 94
//   if (IsNumeric(KorvaneFunctions::Decimales(t))) q = CDbl(KorvaneFunctions::Decimales(t));
//   double v = Val(reply);                        // "12abc" → 12, never fails on text
//   QString s = CStr(x);                          // 1/3 → "0,333333333333333"
//   QString s = Format(kg, "##,##0");             // 1234567 → "1 234 567" (U+00A0)
//   QString s = Format(date, "dddd dd mmmm yyyy");// "mardi 05 mars 2019"
//   int w = DatePart("ww", date, vbMonday, vbFirstFourDays);   // ISO week
//   QByteArray b = Codec::ToAnsi(line);           // Windows-1252 bytes for outside programs
//
// Single precision: declare the variables the original keeps as Single with the
// `Single` type. `s += x` (x double) rounds once to single, as VB does when it
// stores a Double expression into a Single variable; Single + Single stays single.
//
// Errors are raised with KorvaneFunctions::Raise: 5 (invalid call), 6 (overflow), 13 (type
// mismatch), 94 (invalid use of Null), with the French descriptions of VB.
#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>
#include <QVariant>

namespace KorvaneFunctions {

using Single = float;

// Run-time error raised when a Null value reaches a conversion.
constexpr qint32 ErrInvalidUseOfNull = 94;

// The thousands separator of the French workstation.
constexpr char16_t ThousandsSeparator = u'\u00A0';

// First day of the week (VB's vbSunday … vbSaturday; 0 = the workstation's: Monday).
enum : int {
    vbUseSystemDayOfWeek = 0,
    vbSunday = 1,
    vbMonday = 2,
    vbTuesday = 3,
    vbWednesday = 4,
    vbThursday = 5,
    vbFriday = 6,
    vbSaturday = 7
};
// First week of the year (0 = the workstation's: first week of four days).
enum : int { vbUseSystem = 0, vbFirstJan1 = 1, vbFirstFourDays = 2, vbFirstFullWeek = 3 };

// ---- Reading numbers -------------------------------------------------------

// Yes when the text reads as a number: blanks around, one leading sign, digits
// with at most one DecimalSeparator, an exponent E or D, or "&H" / "&O" forms.
// No thousands grouping; an empty text or an out-of-range value is no number.
bool IsNumeric(const QString& text);
// Numbers and booleans yes; text as above; null, dates and others no.
bool IsNumeric(const QVariant& value);
inline bool IsNumeric(const char* text) { return IsNumeric(QString::fromUtf8(text)); }

// VB Val: the leading number of the text, "." as the only decimal point,
// blanks, tabs and line feeds skipped anywhere, "&H" and "&O" read; 0 when
// nothing reads. Raises 6 when the number is too large.
double Val(const QString& text);

// ---- Conversions -----------------------------------------------------------

// Whole numbers: rounding half to even (2.5 → 2, 3.5 → 4); out of range → 6;
// text that is no number → 13.
qint16 CInt(double value);
qint16 CInt(const QString& text);
qint16 CInt(const QVariant& value);
inline qint16 CInt(const char* text) { return CInt(QString::fromUtf8(text)); }
qint32 CLng(double value);
qint32 CLng(const QString& text);
qint32 CLng(const QVariant& value);
inline qint32 CLng(const char* text) { return CLng(QString::fromUtf8(text)); }
// Text is read with DecimalSeparator (no other separator is accepted).
double CDbl(const QString& text);
double CDbl(const QVariant& value);
inline double CDbl(const char* text) { return CDbl(QString::fromUtf8(text)); }
Single CSng(double value);
Single CSng(const QString& text);
Single CSng(const QVariant& value);
inline Single CSng(const char* text) { return CSng(QString::fromUtf8(text)); }
// "Vrai"/"True" (any case), "Faux"/"False", or a number (0 = no).
bool CBool(const QString& text);
bool CBool(const QVariant& value);
inline bool CBool(const char* text) { return CBool(QString::fromUtf8(text)); }

// VB Round: half to even on the scaled binary value (Round(2.5) = 2, Round(0.285, 2) = 0.28).
// Negative digits → 5.
double Round(double value, int digits = 0);
// Round(value, digits) as a Single.
inline Single RoundSingle(double value, int digits) { return CSng(Round(value, digits)); }

// ---- Text forms ------------------------------------------------------------

// General text form: doubles with 15 significant digits, singles with 7, no
// trailing zeros, DecimalSeparator, exponent form ("1E+16", "1E-06") outside
// 1E-05 … 10^digits.
QString CStr(double value);
QString CStr(Single value);
QString CStr(int value);
QString CStr(qint64 value);
QString CStr(bool value);  // "Vrai" / "Faux"
// "dd/mm/yyyy hh:nn:ss"; the date alone at midnight; the time alone on 30/12/1899.
QString CStr(const QDateTime& value);
QString CStr(const QDate& value);
// Null → error 94; invalid (empty) → "".
QString CStr(const QVariant& value);
QString CStr(const char* text);  // the text itself (not read as a bool)

// ---- Format ----------------------------------------------------------------

// Numeric codes: 0 # . , % E+ E-, up to three sections split by ";", literals
// in double quotes or after "\"; thousands separator U+00A0, decimal separator
// DecimalSeparator. Named: "General Number", "Currency", "Fixed", "Standard",
// "Percent", "Scientific". An empty code gives CStr.
QString Format(double value, const QString& code);
QString Format(Single value, const QString& code);
QString Format(int value, const QString& code);
QString Format(qint64 value, const QString& code);
// Date codes: d dd ddd dddd ddddd dddddd w ww m mm mmm mmmm q y yy yyyy h hh
// n nn s ss ttttt c AM/PM A/P, in any case; French names. Named: "General
// Date", "Long Date", "Short Date", "Long Time", "Short Time".
QString Format(const QDateTime& value, const QString& code, int firstDayOfWeek = vbSunday,
               int firstWeekOfYear = vbFirstJan1);
QString Format(const QDate& value, const QString& code, int firstDayOfWeek = vbSunday,
               int firstWeekOfYear = vbFirstJan1);
// Text that reads as a number is formatted as a number (with a date code, as a
// date serial); other text is returned unchanged.
QString Format(const QString& text, const QString& code);
// Dispatches on the type; null and invalid give "".
QString Format(const QVariant& value, const QString& code, int firstDayOfWeek = vbSunday,
               int firstWeekOfYear = vbFirstJan1);
QString Format(const char* text, const QString& code);

// ---- Dates -----------------------------------------------------------------

// 1 = first day of the week given.
int Weekday(const QDate& date, int firstDayOfWeek = vbSunday);
// Intervals "yyyy", "q", "m", "y", "d", "w", "ww", "h", "n", "s"; another → 5.
int DatePart(const QString& interval, const QDateTime& value, int firstDayOfWeek = vbSunday,
             int firstWeekOfYear = vbFirstJan1);
int DatePart(const QString& interval, const QDate& value, int firstDayOfWeek = vbSunday,
             int firstWeekOfYear = vbFirstJan1);
// French names: MonthName(3) = "mars", MonthName(2, true) = "févr.";
// WeekdayName(1) = "dimanche" (weekday counted from firstDayOfWeek).
QString MonthName(int month, bool abbreviate = false);
QString WeekdayName(int weekday, bool abbreviate = false, int firstDayOfWeek = vbSunday);
// A date serial (days since 30/12/1899, time as the fraction) and back. A
// serial outside 01/01/100 – 31/12/9999 raises an overflow (6).
QDateTime FromDateSerial(double serial);
double ToDateSerial(const QDateTime& value);

// ---- Colours ---------------------------------------------------------------

// Long colour values: blue × 65536 + green × 256 + red; values with the high
// bit set name a system colour (index in the low byte).
QColor ColorFromLong(qint32 value);
qint32 LongFromColor(const QColor& color);
constexpr qint32 SysColorWindow = qint32(0x80000005u);
constexpr qint32 SysColorButtonFace = qint32(0x8000000Fu);
constexpr qint32 SysColorWindowText = qint32(0x80000008u);

// ---- Character tables ------------------------------------------------------

namespace Codec {
// Windows-1252, the workstation's ANSI code page: characters outside it become "?".
QByteArray ToAnsi(const QString& text);
QString FromAnsi(QByteArrayView bytes);
// The text as Windows-1252 holds it: each character outside the code page (a
// CJK letter, an emoji, whether one or two UTF-16 units) one "?", so that its
// length is its length in bytes.
QString AnsiText(const QString& text);
// The first character of the text the code page cannot hold, if any.
std::optional<QString> FirstOutsideAnsi(const QString& text);
// The byte of a character in Windows-1252, -1 when it has none.
int AnsiCode(QChar c);
// IBM437, the code page of zip entry names.
QByteArray ToOem(const QString& text);
QString FromOem(const QByteArray& bytes);
}  // namespace Codec

// VB Asc / Chr over the ANSI code page: Asc("é") = 233, Chr(128) = "€".
// Asc of an empty text → 5; Chr outside 0..255 → 5.
int Asc(const QString& text);
QString Chr(int code);

}  // namespace KorvaneFunctions
