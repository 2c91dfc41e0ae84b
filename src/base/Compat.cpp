/*
 * Reproduces Visual Basic's number, text, date, colour and code-page rules on Qt types. A strict
 * reader turns a whole text into a number and reports bad or overflowing input as a state; the
 * conversions raise an error from it, while IsNumeric and Format simply answer. In the other
 * direction a number is cut into decimal digits, rounded on those digits and laid into the
 * placeholders of a parsed format code. Dates are QDateTime values or day counts from 30/12/1899,
 * with a code parser of their own. Parsed codes are cached per thread, and character tables are
 * built on first use.
 */
#include "base/Compat.h"

#include "base/AppState.h"
#include "base/KvError.h"

#include <QGuiApplication>
#include <QHash>
#include <QPalette>
#include <QStringDecoder>
#include <QTime>

#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace KorvaneFunctions {

namespace {

// ---- Errors ------------------------------------------------------------------

[[noreturn]] void raiseInvalidCall() {
    KorvaneFunctions::Raise(KorvaneFunctions::Err::InvalidCall, QStringLiteral("Argument ou appel de procédure incorrect"));
}
// These helpers do not return, so a function may end on one of them without a return value, as
// DatePart does for an unknown interval.
[[noreturn]] void raiseOverflow() { KorvaneFunctions::Raise(KorvaneFunctions::Err::Overflow, QStringLiteral("Dépassement de capacité")); }
[[noreturn]] void raiseTypeMismatch() { KorvaneFunctions::Raise(KorvaneFunctions::Err::TypeMismatch, QStringLiteral("Type incompatible")); }
[[noreturn]] void raiseNull() { KorvaneFunctions::Raise(ErrInvalidUseOfNull, QStringLiteral("Utilisation incorrecte de Null")); }

// Looked up at each call, so reading and writing follow a change of the setting at once. Only its
// first character counts, and an empty setting means a comma.
QChar decimalSeparator() {
    const QString& s = KorvaneFunctions::DecimalSeparator;
    return s.isEmpty() ? QLatin1Char(',') : s.at(0);
}

bool isBlank(QChar c) {
    const char16_t u = c.unicode();
    return u == u' ' || u == u'\t' || u == u'\r' || u == u'\n' || u == u'\v' || u == u'\f';
}

// ASCII digits only, unlike QChar::isDigit: the readers narrow the accepted characters to char and
// hand them to std::from_chars, which knows no others.
bool isDigit(QChar c) { return c.unicode() >= u'0' && c.unicode() <= u'9'; }

// Gives -1 for anything that is not a hexadecimal digit. Callers must also compare the result with
// their radix, since an 8 is a valid answer here but not in an octal number.
int hexValue(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') return u - u'0';
    if (u >= u'a' && u <= u'f') return u - u'a' + 10;
    if (u >= u'A' && u <= u'F') return u - u'A' + 10;
    return -1;
}

// ---- Reading numbers ---------------------------------------------------------

struct NumberRead {
    // Starts as Bad so that an early return means "not a number". The value counts only when the
    // state is Ok.
    enum State { Bad, Ok, Overflow } state = Bad;
    double value = 0;
};

// "&H" / "&O" values take the width of VB's literals: up to &HFFFF a 16-bit
// number (so "&HFFFF" is -1), up to &HFFFFFFFF a 32-bit one.
NumberRead radixValue(quint64 v) {
    NumberRead r;
    // Anything wider than 32 bits is an overflow. Below that the narrowing casts bring in the
    // sign: &H8000 gives -32768, &H10000 gives 65536 and &HFFFFFFFF gives -1.
    if (v > 0xFFFFFFFFull) {
        r.state = NumberRead::Overflow;
        return r;
    }
    r.state = NumberRead::Ok;
    r.value = v <= 0xFFFF ? double(qint16(quint16(v))) : double(qint32(quint32(v)));
    return r;
}

// Reads an ASCII number "[-]digits[.digits][e[+-]digits]" made by the parsers below.
NumberRead asciiToDouble(const std::string& s, int mantissaIntDigits, long long exponent) {
    NumberRead r;
    double v = 0;
    const auto res = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
    // std::from_chars reports the same error for a number that is too large and for one that is
    // too small, so the magnitude decides. "1e400" has 1 + 400 > 0 and overflows; "1e-400" has 1 -
    // 400 < 0 and becomes 0.
    if (res.ec == std::errc::result_out_of_range) {
        // Too large, or so small that it reads as 0.
        if (mantissaIntDigits + exponent > 0) {
            r.state = NumberRead::Overflow;
            return r;
        }
        v = 0;
    } else if (res.ec != std::errc() || !std::isfinite(v)) {
        r.state = NumberRead::Overflow;
        return r;
    }
    r.state = NumberRead::Ok;
    r.value = v;
    return r;
}

// VB's reading of a whole text as a number (IsNumeric, CDbl, CInt …).
NumberRead readNumber(const QString& text) {
    // Blanks are dropped at both ends only. Whatever is left must be consumed to the last
    // character, so "12 kg" and "1 2" are both Bad; Val is the reader that accepts a number
    // followed by other text.
    NumberRead bad;
    qsizetype b = 0, e = text.size();
    while (b < e && isBlank(text.at(b))) ++b;
    while (e > b && isBlank(text.at(e - 1))) --e;
    if (b == e) return bad;

    if (text.at(b) == QLatin1Char('&')) {
        // A prefix needs at least one digit after it: "&H" alone is not a number.
        if (e - b < 3) return bad;
        const QChar kind = text.at(b + 1).toUpper();
        const int radix = kind == QLatin1Char('H') ? 16 : kind == QLatin1Char('O') ? 8 : 0;
        if (!radix) return bad;
        quint64 v = 0;
        for (qsizetype i = b + 2; i < e; ++i) {
            const int d = hexValue(text.at(i));
            if (d < 0 || d >= radix) return bad;
            // Once past 32 bits the value is held at 2^32, so a very long run of digits cannot
            // wrap the 64-bit counter round to a small number. The loop still goes on, because a
            // wrong digit further along makes the text Bad rather than an overflow.
            v = v * radix + d;
            if (v > 0xFFFFFFFFull) v = 0x100000000ull;  // stays out of range
        }
        return radixValue(v);
    }

    const QChar dec = decimalSeparator();
    std::string ascii;
    qsizetype i = b;
    // A plus sign is accepted but not copied: std::from_chars takes a leading minus and refuses a
    // leading plus.
    if (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-')) {
        if (text.at(i) == QLatin1Char('-')) ascii += '-';
        ++i;
    }
    int intDigits = 0, fracDigits = 0;
    while (i < e && isDigit(text.at(i))) {
        ascii += char(text.at(i).unicode());
        ++intDigits;
        ++i;
    }
    // The text must use the separator of the setting, while the ASCII copy always gets a point.
    // With a comma set, "1,5" reads as 1.5 and "1.5" is Bad.
    if (i < e && text.at(i) == dec) {
        ascii += '.';
        ++i;
        while (i < e && isDigit(text.at(i))) {
            ascii += char(text.at(i).unicode());
            ++fracDigits;
            ++i;
        }
    }
    // Digits on one side of the separator are enough, so "5," and ",5" are numbers; a lone sign or
    // separator is not.
    if (intDigits + fracDigits == 0) return bad;
    long long exponent = 0;
    if (i < e) {
        const QChar x = text.at(i).toUpper();
        // D introduces an exponent as E does, and both are written as "e" in the ASCII copy. An
        // exponent mark without digits makes the text Bad here, whereas Val ignores it.
        if (x != QLatin1Char('E') && x != QLatin1Char('D')) return bad;
        ++i;
        bool negative = false;
        if (i < e && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
            negative = text.at(i) == QLatin1Char('-');
            ++i;
        }
        if (i == e) return bad;
        std::string digits;
        while (i < e && isDigit(text.at(i))) {
            digits += char(text.at(i).unicode());
            ++i;
        }
        if (i != e) return bad;
        if (digits.size() > 6) digits = "999999";  // far out of range either way
        exponent = std::stoll(digits) * (negative ? -1 : 1);
        ascii += 'e' + std::to_string(exponent);
    }
    // Leading zeros do not count towards the magnitude.
    int significantInt = intDigits;
    // The sign is stepped over and zeros are dropped from the count, so "-007" has one significant
    // integer digit. The count is used only to tell too large from too small once the conversion
    // is out of range.
    for (std::size_t k = ascii[0] == '-' ? 1 : 0; k < ascii.size() && ascii[k] == '0' && significantInt > 0; ++k)
        --significantInt;
    return asciiToDouble(ascii, significantInt, exponent);
}

// The conversions' way into the reader: Bad becomes a type mismatch and Overflow an overflow
// error, so a caller that gets a value back has a finite number.
double numberOrRaise(const QString& text) {
    const NumberRead r = readNumber(text);
    if (r.state == NumberRead::Bad) raiseTypeMismatch();
    if (r.state == NumberRead::Overflow) raiseOverflow();
    return r.value;
}

// ---- Rounding ----------------------------------------------------------------

double toEven(double x) { return std::nearbyint(x); }

// Rounds first and tests the range afterwards, ties going to the even neighbour. For 16 bits,
// 32767.4 becomes 32767 and passes, 32767.5 becomes 32768 and overflows, and -32768.5 becomes
// -32768 and passes. The test has to come before the cast, since casting a double outside the
// target's range is undefined in C++.
template <typename T>
T wholeNumber(double value) {
    if (!std::isfinite(value)) raiseOverflow();
    const double r = toEven(value);
    if (r < double(std::numeric_limits<T>::min()) || r > double(std::numeric_limits<T>::max())) raiseOverflow();
    return T(r);
}

// ---- Decimal digits ----------------------------------------------------------

// value = 0.d1d2…dn × 10^(point): digits without leading or trailing zeros
// (empty for zero), `point` digits before the decimal point.
struct Digits {
    // 1234.5 is held as "12345" with point 4, 1200 as "12" with point 4, and 0.05 as "5" with
    // point -1.
    std::string digits;
    int point = 0;
    bool negative = false;
};

// Zero and values that are not finite leave the digits empty, which the callers read as zero.
// Otherwise the number is printed in scientific form and taken apart: 1234.5 prints as
// 1.2345…e+03, so the digits are "12345" and the point is 3 + 1 = 4.
template <typename F>
Digits decompose(F value, int significant) {
    Digits d;
    if (value == 0 || !std::isfinite(value)) return d;
    d.negative = value < 0;
    // Read from the shortest exact form in place: lists format hundreds of
    // thousands of figures.
    char buf[64];
    // Limiting the significant digits removes the binary tail before any rounding for display. The
    // double nearest to 1.005 lies slightly below it, but at 15 digits it prints as
    // 1.00500000000000, so two decimals later give 1.01.
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific, significant - 1);
    const char* e = std::find(buf, res.ptr, 'e');
    char digits[64];
    std::size_t n = 0;
    for (const char* p = buf; p < e; ++p)
        if (*p != '.') digits[n++] = *p;
    while (n > 0 && digits[n - 1] == '0') --n;
    d.digits.assign(digits, n);
    const char* p = e + 1;
    // The exponent is read by hand from the printed form, where it has a sign and at least two
    // digits. One is added to it because the point is counted from before the first digit.
    const bool below = p < res.ptr && *p == '-';
    if (p < res.ptr && (*p == '-' || *p == '+')) ++p;
    int exponent = 0;
    for (; p < res.ptr; ++p) exponent = exponent * 10 + (*p - '0');
    d.point = (below ? -exponent : exponent) + 1;
    return d;
}

// Rounds half away from zero, keeping `keep` digits from the start.
void roundDigits(Digits& d, int keep) {
    const int n = int(d.digits.size());
    if (keep >= n) return;
    // A negative count means that even the first digit lies beyond the place that decides the
    // rounding. 0.004 without decimals has point -2, so nothing is kept and the value is zero.
    if (keep < 0) {
        d.digits.clear();
        d.point = 0;
        return;
    }
    // The first dropped digit decides alone. With keep at 0 it is the very first one: 0.05 to one
    // decimal has digits "5" and point -1, keeps none, rounds up to a new "1" and moves the point
    // to 0, which is 0.1.
    const bool up = d.digits[std::size_t(keep)] >= '5';
    d.digits.resize(std::size_t(keep));
    if (up) {
        // The carry runs left through the nines. 9.99 to one decimal keeps "99", which turns into
        // "00"; a "1" goes in front and the point moves from 1 to 2, giving 10.
        int k = keep - 1;
        while (k >= 0 && d.digits[std::size_t(k)] == '9') {
            d.digits[std::size_t(k)] = '0';
            --k;
        }
        if (k >= 0) {
            ++d.digits[std::size_t(k)];
        } else {
            d.digits.insert(d.digits.begin(), '1');
            ++d.point;
        }
    }
    while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
    if (d.digits.empty()) d.point = 0;
}

// Positions outside the stored digits are the zeros that were stripped. For 0.05, with point -1,
// the two decimals are read at -1 and 0 and come out as "05".
char digitAt(const Digits& d, int index) {
    return index >= 0 && index < int(d.digits.size()) ? d.digits[std::size_t(index)] : '0';
}

// VB's general text form of a number with the given significant digits.
template <typename F>
QString generalForm(F value, int significant) {
    const Digits d = decompose(value, significant);
    if (d.digits.empty()) return QStringLiteral("0");
    const char16_t dec = decimalSeparator().unicode();
    const int n = int(d.digits.size());
    // The exponent of the first digit chooses the form below. For a Double with 15 digits, 0.00001
    // (-5) stays plain and 0.000001 (-6) becomes "1E-06"; 123456789012345 (14) stays plain and
    // 1E+15 turns scientific.
    const int e = d.point - 1;  // decimal exponent of the first digit
    // Written into a buffer and made a text once: lists format thousands of
    // figures. At most a sign, "0,", 5 zeros, the digits and "E+308".
    char16_t buf[96];
    int k = 0;
    const auto put = [&](char c) { buf[k++] = char16_t(uchar(c)); };
    if (d.negative) put('-');
    if (e >= -5 && e < significant) {
        if (d.point <= 0) {
            put('0');
            buf[k++] = dec;
            for (int z = 0; z < -d.point; ++z) put('0');
            for (char c : d.digits) put(c);
        } else {
            // digitAt puts back the zeros that were stripped at the end: 1200 is stored as "12"
            // with point 4 and is written in full.
            for (int z = 0; z < d.point; ++z) put(digitAt(d, z));
            if (n > d.point) {
                buf[k++] = dec;
                for (int z = d.point; z < n; ++z) put(d.digits[std::size_t(z)]);
            }
        }
    } else {
        put(d.digits[0]);
        if (n > 1) {
            buf[k++] = dec;
            for (int z = 1; z < n; ++z) put(d.digits[std::size_t(z)]);
        }
        put('E');
        put(e < 0 ? '-' : '+');
        const int a = std::abs(e);
        // The exponent has at least two digits, and a third only from 100 on.
        if (a >= 100) put(char('0' + a / 100));
        put(char('0' + a / 10 % 10));
        put(char('0' + a % 10));
    }
    return QString(reinterpret_cast<const QChar*>(buf), k);
}

// ---- Numeric format codes ----------------------------------------------------

struct Token {
    enum Kind { Zero, Hash, Point, Comma, Literal, Exponent } kind;
    QString text;          // literal text, or "E" / "e" of an exponent
    bool expPlus = false;  // "E+" (always a sign) rather than "E-"
};

struct NumSection {
    // Comma tokens exist only while a section is being parsed. They are turned into grouping,
    // scale or plain text before the section is handed out, so the layout has nothing to do for
    // them.
    QList<Token> tokens;
    bool percent = false;
    bool grouping = false;
    int scale = 0;  // number of thousands divisions
};

// Cuts a code at its semicolons, except inside quotes or after a backslash. The quotes and
// backslashes stay in the pieces, because the section parser still has to know what is text. At
// least one section comes back, even for an empty code, and the choice of section in formatNumber
// relies on that.
QStringList splitSections(const QString& code) {
    QStringList out;
    QString cur;
    bool quoted = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        if (quoted) {
            cur += c;
            if (c == QLatin1Char('"')) quoted = false;
        } else if (c == QLatin1Char('"')) {
            cur += c;
            quoted = true;
        } else if (c == QLatin1Char('\\') && i + 1 < code.size()) {
            cur += c;
            cur += code.at(++i);
        } else if (c == QLatin1Char(';')) {
            out << cur;
            cur.clear();
        } else {
            cur += c;
        }
    }
    out << cur;
    return out;
}

bool isDigitToken(const Token& t) { return t.kind == Token::Zero || t.kind == Token::Hash; }

// Works in two passes: the first turns characters into tokens, the second settles the commas,
// whose meaning depends on placeholders further right. Characters that mean nothing special become
// text, as does a second decimal point.
NumSection parseNumSection(const QString& code) {
    NumSection s;
    // Joins neighbouring pieces of text into one token, so a run of plain characters does not make
    // a token apiece.
    auto literal = [&](const QString& text) {
        if (!s.tokens.isEmpty() && s.tokens.last().kind == Token::Literal) s.tokens.last().text += text;
        else s.tokens.append(Token{Token::Literal, text});
    };
    bool seenPoint = false, seenExp = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        if (c == QLatin1Char('"')) {
            const qsizetype end = code.indexOf(QLatin1Char('"'), i + 1);
            // A quote left open takes the rest of the code as text.
            literal(code.mid(i + 1, end < 0 ? -1 : end - i - 1));
            if (end < 0) break;
            i = end;
        } else if (c == QLatin1Char('\\')) {
            if (i + 1 < code.size()) literal(code.at(++i));
        } else if (c == QLatin1Char('0')) {
            s.tokens.append(Token{Token::Zero, {}});
        } else if (c == QLatin1Char('#')) {
            s.tokens.append(Token{Token::Hash, {}});
        } else if (c == QLatin1Char('.') && !seenPoint && !seenExp) {
            seenPoint = true;
            s.tokens.append(Token{Token::Point, {}});
        } else if (c == QLatin1Char(',') && !seenPoint && !seenExp) {
            s.tokens.append(Token{Token::Comma, {}});
        } else if (c == QLatin1Char('%')) {
            // The sign is both shown and remembered. The flag multiplies the value by 100 once,
            // however many percent signs the code holds.
            s.percent = true;
            literal(QStringLiteral("%"));
        } else if ((c == QLatin1Char('E') || c == QLatin1Char('e')) && !seenExp && i + 2 < code.size() &&
                   (code.at(i + 1) == QLatin1Char('+') || code.at(i + 1) == QLatin1Char('-')) &&
                   (code.at(i + 2) == QLatin1Char('0') || code.at(i + 2) == QLatin1Char('#'))) {
            // An E counts as an exponent only when a sign and a placeholder follow it; otherwise
            // it is text. Only the sign is skipped here, so the placeholders after it become
            // tokens of their own and are counted later as exponent digits.
            seenExp = true;
            Token t{Token::Exponent, QString(c)};
            t.expPlus = code.at(i + 1) == QLatin1Char('+');
            s.tokens.append(t);
            ++i;
        } else {
            literal(QString(c));
        }
    }
    // Commas: between digit placeholders they group thousands; after the last
    // integer placeholder each one divides by 1000; before any, they are text.
    QList<Token> kept;
    // In "#,##0" the comma has placeholders on both sides and groups thousands. In "0,.0" the look
    // ahead stops at the point, so the comma divides: 1234 becomes 1.234 and shows as "1,2".
    for (qsizetype k = 0; k < s.tokens.size(); ++k) {
        const Token& t = s.tokens.at(k);
        if (t.kind != Token::Comma) {
            kept.append(t);
            continue;
        }
        bool digitBefore = false;
        for (qsizetype j = 0; j < k; ++j)
            if (isDigitToken(s.tokens.at(j))) digitBefore = true;
        bool digitAfter = false;
        for (qsizetype j = k + 1; j < s.tokens.size(); ++j) {
            const Token::Kind kind = s.tokens.at(j).kind;
            if (kind == Token::Point || kind == Token::Exponent) break;
            if (kind == Token::Zero || kind == Token::Hash) {
                digitAfter = true;
                break;
            }
        }
        if (digitBefore && digitAfter) s.grouping = true;
        else if (digitBefore) ++s.scale;
        else kept.append(Token{Token::Literal, QStringLiteral(",")});
    }
    s.tokens = kept;
    return s;
}

// Lays the integer digits into the integer placeholders (extra digits go to
// the first one), with the thousands separator when the code groups.
QString layOut(const NumSection& s, const QString& intDigits, const QString& decDigits, const QString& expDigits,
               bool expNegative) {
    // Counts the placeholders first, because how many integer digits the first one takes is known
    // only once all of them have been seen. A second pass then writes the text in the order of the
    // tokens.
    int intSlots = 0, expSlots = 0, expFirstZero = -1;
    bool afterPoint = false, inExp = false;
    for (const Token& t : s.tokens) {
        if (t.kind == Token::Point) afterPoint = true;
        else if (t.kind == Token::Exponent) inExp = true;
        else if (isDigitToken(t)) {
            if (inExp) {
                if (t.kind == Token::Zero && expFirstZero < 0) expFirstZero = expSlots;
                ++expSlots;
            } else if (!afterPoint) {
                ++intSlots;
            }
        }
    }
    // The exponent is padded from its first 0 placeholder onwards: "E+00" asks for at least two
    // digits, "E+#0" for one.
    const int minExp = expFirstZero < 0 ? 0 : expSlots - expFirstZero;

    const int L = int(intDigits.size());
    QString out;
    // The separator follows a digit when the digits still to its right make whole groups of three:
    // in 1234567 it comes after the 1, with six to go, and after the 4, with three to go.
    auto putInt = [&](int from, int count) {
        for (int k = from; k < from + count; ++k) {
            out += intDigits.at(k);
            const int fromRight = L - 1 - k;
            if (s.grouping && fromRight > 0 && fromRight % 3 == 0) out += QChar(ThousandsSeparator);
        }
    };
    // Negative when there are more digits than placeholders. "00" with 1234 gives -2: the first
    // placeholder takes three digits, "123", and the second takes the "4". Positive when there are
    // fewer: "###" with 5 gives 2, so the first two write nothing.
    const int firstFilled = intSlots - L;  // first slot that receives a digit
    // A code without an integer placeholder still shows the integer digits: before the point,
    // before the exponent or at the very end, whichever comes first. ".00" therefore shows 12.5 as
    // "12,50".
    bool intPlaced = intSlots > 0, pastPoint = false, pastExp = false, expWritten = false;
    int intSlot = 0, decSlot = 0;
    for (const Token& t : s.tokens) {
        switch (t.kind) {
        case Token::Literal: out += t.text; break;
        case Token::Comma: break;
        case Token::Point:
            if (!intPlaced) putInt(0, L);
            intPlaced = pastPoint = true;
            out += decimalSeparator();
            break;
        case Token::Exponent:
            if (!intPlaced) putInt(0, L);
            intPlaced = pastExp = true;
            out += t.text;
            if (expNegative) out += QLatin1Char('-');
            else if (t.expPlus) out += QLatin1Char('+');
            break;
        case Token::Zero:
        case Token::Hash:
            if (pastExp) {
                // The whole exponent is written at its first placeholder; those that follow it
                // only counted towards the width.
                if (!expWritten) out += expDigits.rightJustified(minExp, QLatin1Char('0'));
                expWritten = true;
            } else if (pastPoint) {
                // The decimals arrive already trimmed, so a # placeholder beyond the last of them
                // writes nothing.
                if (decSlot < decDigits.size()) out += decDigits.at(decSlot);
                ++decSlot;
            } else {
                if (firstFilled <= 0) putInt(intSlot == 0 ? 0 : intSlot - firstFilled, intSlot == 0 ? 1 - firstFilled : 1);
                else if (intSlot >= firstFilled) putInt(intSlot - firstFilled, 1);
                ++intSlot;
            }
            break;
        }
    }
    if (!intPlaced) putInt(0, L);
    return out;
}

template <typename F>
QString formatWithSection(F value, const NumSection& s, int significant, bool* allZero) {
    // Scales the value, counts the placeholders, rounds the decimal digits to what the code can
    // show, then builds the integer and decimal texts for layOut. Percent and thousands scaling
    // come before the rounding, so the decimals asked for apply to the figure as shown.
    double v = double(value);
    if (s.percent) v *= 100;
    for (int k = 0; k < s.scale; ++k) v /= 1000;

    int intSlots = 0, decSlots = 0, minInt = 0, minDec = 0;
    bool afterPoint = false, inExp = false, scientific = false;
    int firstIntZero = -1;
    for (const Token& t : s.tokens) {
        if (t.kind == Token::Point) afterPoint = true;
        else if (t.kind == Token::Exponent) inExp = scientific = true;
        else if (isDigitToken(t) && !inExp) {
            if (afterPoint) {
                ++decSlots;
                // The place of the last 0 after the point is the least number of decimals shown:
                // "0.0#" keeps one and trims the second when it is a zero.
                if (t.kind == Token::Zero) minDec = decSlots;
            } else {
                if (t.kind == Token::Zero && firstIntZero < 0) firstIntZero = intSlots;
                ++intSlots;
            }
        }
    }
    // Padding runs from the first 0 placeholder to the point: "#,##0" needs one integer digit,
    // "0##" needs three.
    if (firstIntZero >= 0) minInt = intSlots - firstIntZero;

    // A Single goes back to float after the scaling, so that its seven digits are taken from a
    // value of its own precision.
    Digits d = std::is_same_v<F, float> ? decompose(float(v), significant) : decompose(v, significant);
    int exponent = 0;
    if (scientific && !d.digits.empty()) {
        const int before = intSlots;
        // The integer placeholders set how many digits stand before the point. 12345 under
        // "0.00E+00" has point 5 and one placeholder, hence exponent 4; three digits are kept and
        // it shows "1,23E+04".
        exponent = d.point - before;
        roundDigits(d, before + decSlots);
        // Rounding may carry into a new digit, so the exponent is worked out again: 99999 under
        // "0.00E+00" rounds to a single 1 with point 6 and becomes "1,00E+05", not "1,00E+04".
        if (!d.digits.empty()) exponent = d.point - before;
        d.point = before;
    } else {
        roundDigits(d, d.point + decSlots);
    }
    *allZero = d.digits.empty();

    QString intDigits;
    // A value below 1 gives no integer digit at all. Only a 0 placeholder adds one, so "#.00"
    // shows 0.5 as ",50" and "0.00" shows it as "0,50".
    for (int k = 0; k < d.point; ++k) intDigits += QLatin1Char(digitAt(d, k));
    if (intDigits.size() < minInt) intDigits = intDigits.rightJustified(minInt, QLatin1Char('0'));
    QString decDigits;
    for (int k = 0; k < decSlots; ++k) decDigits += QLatin1Char(digitAt(d, d.point + k));
    while (decDigits.size() > minDec && decDigits.endsWith(QLatin1Char('0'))) decDigits.chop(1);
    return layOut(s, intDigits, decDigits, QString::number(std::abs(exponent)), exponent < 0);
}

// Turns a named format into the code that spells it out and gives any other text back unchanged;
// isNamedNumberFormat relies on that to recognise a name. The currency code has a negative section
// of its own, which carries its own minus sign.
QString namedNumberFormat(const QString& code) {
    const QString c = code.trimmed().toLower();
    if (c == QLatin1String("fixed")) return QStringLiteral("0.00");
    if (c == QLatin1String("standard")) return QStringLiteral("#,##0.00");
    if (c == QLatin1String("percent")) return QStringLiteral("0.00%");
    if (c == QLatin1String("scientific")) return QStringLiteral("0.00E+00");
    if (c == QLatin1String("currency")) return QStringLiteral("#,##0.00 €;-#,##0.00 €");
    return code;
}

// A code's sections, as written and read: a list formats thousands of
// values with the same few codes.
struct NumCode {
    // The written sections are kept beside the parsed ones because formatNumber has to know
    // whether a section was left empty.
    QStringList sections;
    QList<NumSection> parsed;
};

// The cache belongs to the thread, so it needs no lock, and it is emptied on reaching 64 codes so
// that codes built on the fly cannot make it grow for ever. The result is returned by value and
// stays good if a later call clears the cache.
NumCode numCode(const QString& rawCode) {
    thread_local QHash<QString, NumCode> codes;
    if (const auto it = codes.constFind(rawCode); it != codes.cend()) return *it;
    if (codes.size() >= 64) codes.clear();
    NumCode c;
    c.sections = splitSections(namedNumberFormat(rawCode));
    for (const QString& s : std::as_const(c.sections)) c.parsed << parseNumSection(s);
    codes.insert(rawCode, c);
    return c;
}

template <typename F>
QString formatNumber(F value, const QString& rawCode, int significant) {
    if (rawCode.isEmpty() || rawCode.trimmed().compare(QLatin1String("General Number"), Qt::CaseInsensitive) == 0)
        return generalForm(value, significant);
    const NumCode code = numCode(rawCode);
    const QStringList& sections = code.sections;
    qsizetype section = 0;
    bool sign = value < 0;
    F v = value;
    // A negative section replaces the automatic minus sign: "0;(0)" shows -5 as "(5)". When that
    // section is empty, as in "0;;", the first one is used and the sign is added, giving "-5". The
    // section is picked from the value before rounding.
    if (value < 0 && sections.size() >= 2 && !sections.at(1).isEmpty()) {
        section = 1;
        sign = false;
        v = -value;
    } else if (value == 0 && sections.size() >= 3 && !sections.at(2).isEmpty()) {
        section = 2;
    } else if (value < 0) {
        v = -value;
    }
    bool allZero = false;
    const QString body = formatWithSection(v, code.parsed.at(section), significant, &allZero);
    // A value that rounds to zero shows no minus sign.
    return sign && !allZero ? QLatin1Char('-') + body : body;
}

// ---- Dates -------------------------------------------------------------------

// French names as a French Windows gives them.
const char* const kMonthNames[12] = {"janvier", "février", "mars",      "avril",   "mai",      "juin",
                                     "juillet", "août",    "septembre", "octobre", "novembre", "décembre"};
const char* const kMonthAbbrev[12] = {"janv.", "févr.", "mars", "avr.", "mai",  "juin",
                                      "juil.", "août",  "sept.", "oct.", "nov.", "déc."};
// Sunday first, VB's weekday 1.
const char* const kDayNames[7] = {"dimanche", "lundi", "mardi", "mercredi", "jeudi", "vendredi", "samedi"};
const char* const kDayAbbrev[7] = {"dim.", "lun.", "mar.", "mer.", "jeu.", "ven.", "sam."};

// The system setting is taken as Monday. Anything outside Sunday to Saturday raises an error, so
// the arithmetic that follows can count on 1 to 7.
int normDayOfWeek(int firstDayOfWeek) {
    if (firstDayOfWeek == vbUseSystemDayOfWeek) return vbMonday;
    if (firstDayOfWeek < vbSunday || firstDayOfWeek > vbSaturday) raiseInvalidCall();
    return firstDayOfWeek;
}

// The system setting is taken as the first week with four days. Together with a Monday start that
// gives the ISO 8601 week numbers.
int normFirstWeek(int firstWeekOfYear) {
    if (firstWeekOfYear == vbUseSystem) return vbFirstFourDays;
    if (firstWeekOfYear < vbFirstJan1 || firstWeekOfYear > vbFirstFullWeek) raiseInvalidCall();
    return firstWeekOfYear;
}

// Sunday = 1 … Saturday = 7.
int vbDayOfWeek(const QDate& d) { return d.dayOfWeek() % 7 + 1; }

// Finds the day on which week 1 of a year begins, which may lie in the December before. 1 January
// 2021 is a Friday: with Monday weeks the offset is 4, only three days of that week fall in the
// new year, and under first-four-days week 1 starts on 4 January.
QDate firstWeekStart(int year, int fd, int fw) {
    const QDate jan1(year, 1, 1);
    const int offset = (vbDayOfWeek(jan1) - fd + 7) % 7;  // days of the week before 1 January
    const QDate start = jan1.addDays(-offset);
    switch (fw) {
    case vbFirstFourDays: return 7 - offset >= 4 ? start : start.addDays(7);
    case vbFirstFullWeek: return offset == 0 ? start : start.addDays(7);
    default: return start;
    }
}

// VB6's own DatePart gives 53 instead of 1 for some last Mondays of December
// under first-four-days weeks; this gives the true week.
int weekOfYear(const QDate& d, int fd, int fw) {
    fd = normDayOfWeek(fd);
    fw = normFirstWeek(fw);
    int year = d.year();
    QDate start = firstWeekStart(year, fd, fw);
    // A day before week 1 belongs to the last week of the year before: 1 January 2021 is counted
    // from 30 December 2019, 368 days earlier, and 368 / 7 + 1 gives week 53.
    if (d < start) start = firstWeekStart(--year, fd, fw);
    else if (fw != vbFirstJan1) {
        // The last days of December may already be in week 1 of the next year, as 30 December 2019
        // is. Under the first-of-January rule this is not tested, and the old year's count runs on
        // to 31 December.
        const QDate next = firstWeekStart(year + 1, fd, fw);
        if (d >= next) return 1;
    }
    return int(start.daysTo(d) / 7) + 1;
}

QString two(int v) {
    if (v >= 0 && v < 100) {
        const QChar digits[2] = {QChar(u'0' + v / 10), QChar(u'0' + v % 10)};
        return QString(digits, 2);
    }
    return QString::number(v).rightJustified(2, QLatin1Char('0'));
}

enum class DTok { Literal, D, DD, DDD, DDDD, ShortDate, LongDate, W, WW, M, MM, MMM, MMMM, Q, Y, YY, YYYY,
                  H, HH, N, NN, S, SS, LongTime, General, AmPm };

struct DateToken {
    DTok kind;
    QString text;  // literal, or the AM/PM pattern as written
};

// Splits a date code into tokens from left to right, whatever the case of its letters. Letters
// with no meaning are kept as text. Whether an "m" is a month or a minute is settled at the end,
// once the neighbours are known.
QList<DateToken> tokenizeDate(const QString& code) {
    QList<DateToken> toks;
    auto literal = [&](const QString& t) {
        if (!toks.isEmpty() && toks.last().kind == DTok::Literal) toks.last().text += t;
        else toks.append(DateToken{DTok::Literal, t});
    };
    const qsizetype n = code.size();
    // Counts how often the letter is repeated from this position. Each branch then takes no more
    // than its longest form.
    auto run = [&](qsizetype i, QChar c) {
        qsizetype k = i;
        while (k < n && code.at(k).toLower() == c) ++k;
        return int(k - i);
    };
    for (qsizetype i = 0; i < n;) {
        const QChar c = code.at(i);
        const QChar lc = c.toLower();
        if (c == QLatin1Char('"')) {
            const qsizetype end = code.indexOf(QLatin1Char('"'), i + 1);
            literal(code.mid(i + 1, end < 0 ? -1 : end - i - 1));
            i = end < 0 ? n : end + 1;
            continue;
        }
        if (c == QLatin1Char('\\')) {
            if (i + 1 < n) literal(code.at(i + 1));
            i += 2;
            continue;
        }
        // The two half-day patterns are tried before single letters, or the M of "AM/PM" would be
        // read as a month. The pattern is kept as written, since its own letters are what gets
        // printed.
        if (code.mid(i, 5).compare(QLatin1String("AM/PM"), Qt::CaseInsensitive) == 0) {
            toks.append(DateToken{DTok::AmPm, code.mid(i, 5)});
            i += 5;
            continue;
        }
        if (code.mid(i, 3).compare(QLatin1String("A/P"), Qt::CaseInsensitive) == 0) {
            toks.append(DateToken{DTok::AmPm, code.mid(i, 3)});
            i += 3;
            continue;
        }
        const int r = run(i, lc);
        int used = 1;
        if (lc == QLatin1Char('d')) {
            used = qMin(r, 6);
            static const DTok kinds[] = {DTok::D, DTok::DD, DTok::DDD, DTok::DDDD, DTok::ShortDate, DTok::LongDate};
            toks.append(DateToken{kinds[used - 1], {}});
        } else if (lc == QLatin1Char('w')) {
            used = qMin(r, 2);
            toks.append(DateToken{used == 2 ? DTok::WW : DTok::W, {}});
        } else if (lc == QLatin1Char('m')) {
            used = qMin(r, 4);
            static const DTok kinds[] = {DTok::M, DTok::MM, DTok::MMM, DTok::MMMM};
            toks.append(DateToken{kinds[used - 1], {}});
        } else if (lc == QLatin1Char('q')) {
            toks.append(DateToken{DTok::Q, {}});
        } else if (lc == QLatin1Char('y')) {
            // Three y's make a two-digit year followed by a day of the year, because only the
            // lengths 1, 2 and 4 exist.
            used = r >= 4 ? 4 : r >= 2 ? 2 : 1;
            toks.append(DateToken{used == 4 ? DTok::YYYY : used == 2 ? DTok::YY : DTok::Y, {}});
        } else if (lc == QLatin1Char('h') || lc == QLatin1Char('n') || lc == QLatin1Char('s')) {
            used = qMin(r, 2);
            const bool twoDigits = used == 2;
            const DTok k = lc == QLatin1Char('h') ? (twoDigits ? DTok::HH : DTok::H)
                           : lc == QLatin1Char('n') ? (twoDigits ? DTok::NN : DTok::N)
                                                    : (twoDigits ? DTok::SS : DTok::S);
            toks.append(DateToken{k, {}});
        } else if (lc == QLatin1Char('t') && r >= 5) {
            used = 5;
            toks.append(DateToken{DTok::LongTime, {}});
        } else if (lc == QLatin1Char('c')) {
            toks.append(DateToken{DTok::General, {}});
        } else {
            literal(QString(c));
        }
        // Only the letters used are passed over, so what remains of a longer run is read again:
        // seven d's give a long date and then a day number.
        i += used;
    }
    // "m" / "mm" right after an hour (literals between allowed) are minutes.
    DTok previous = DTok::Literal;
    for (DateToken& t : toks) {
        if (t.kind == DTok::Literal) continue;
        // In "hh:mm" the second part becomes minutes. The rule only looks back, so in "mm:ss" the
        // first part stays a month; "n" is the way to ask for minutes there.
        if ((t.kind == DTok::M || t.kind == DTok::MM) && (previous == DTok::H || previous == DTok::HH))
            t.kind = t.kind == DTok::M ? DTok::N : DTok::NN;
        previous = t.kind;
    }
    return toks;
}

QString shortDate(const QDate& d) { return d.toString(QStringLiteral("dd/MM/yyyy")); }
QString longDate(const QDate& d) {
    return QString::fromUtf8(kDayNames[vbDayOfWeek(d) - 1]) + QLatin1Char(' ') + QString::number(d.day()) +
           QLatin1Char(' ') + QString::fromUtf8(kMonthNames[d.month() - 1]) + QLatin1Char(' ') +
           QString::number(d.year());
}
QString longTime(const QTime& t) { return t.toString(QStringLiteral("HH:mm:ss")); }

// Day 0 of the serial numbers. A bare time is stored on this day, which is why generalDate shows
// only the time when it meets this date with a time other than midnight.
const QDate kSerialOrigin(1899, 12, 30);
// The serials of 01/01/100 and 31/12/9999, the first and last dates.
constexpr double kFirstDateSerial = -657434.0;
constexpr double kLastDateSerial = 2958465.0;

QString generalDate(const QDateTime& v) {
    const bool hasTime = v.time() != QTime(0, 0);
    if (v.date() == kSerialOrigin && hasTime) return longTime(v.time());
    return hasTime ? shortDate(v.date()) + QLatin1Char(' ') + longTime(v.time()) : shortDate(v.date());
}

// Gives the letter code behind a named date format, or the same text when it is no name;
// isDateCode uses the difference to recognise the names.
QString namedDateFormat(const QString& code) {
    const QString c = code.trimmed().toLower();
    if (c == QLatin1String("general date")) return QStringLiteral("c");
    if (c == QLatin1String("long date")) return QStringLiteral("dddddd");
    if (c == QLatin1String("short date")) return QStringLiteral("ddddd");
    if (c == QLatin1String("long time")) return QStringLiteral("ttttt");
    if (c == QLatin1String("short time")) return QStringLiteral("hh:nn");
    return code;
}

// An invalid date gives an empty text, and an empty code gives the general form. Otherwise the
// code is parsed once per thread and its tokens are written one after another.
QString formatDate(const QDateTime& v, const QString& rawCode, int fd, int fw) {
    if (!v.isValid()) return QString();
    if (rawCode.isEmpty()) return generalDate(v);
    // A list formats thousands of dates with the same few codes.
    thread_local QHash<QString, QList<DateToken>> tokenized;
    auto found = tokenized.constFind(rawCode);
    if (found == tokenized.constEnd()) {
        if (tokenized.size() >= 64) tokenized.clear();
        found = tokenized.insert(rawCode, tokenizeDate(namedDateFormat(rawCode)));
    }
    // This points into the cache. It holds until the end of the loop because nothing called from
    // there adds to the cache or clears it.
    const QList<DateToken>& toks = *found;
    bool twelveHours = false;
    for (const DateToken& t : toks)
        if (t.kind == DTok::AmPm) twelveHours = true;
    const QDate d = v.date();
    const QTime t = v.time();
    int year = 0, month = 0, day = 0;
    d.getDate(&year, &month, &day);
    int hour = t.hour();
    // Midnight and noon both show as 12, and 13 shows as 1. An AM/PM mark anywhere in the code
    // changes the hour, even one that stands before the mark.
    if (twelveHours) hour = hour % 12 == 0 ? 12 : hour % 12;
    QString out;
    out.reserve(24);
    // Two digits straight into the text: a list formats thousands of dates.
    const auto appendTwo = [&out](int n) {
        if (n >= 0 && n < 100) {
            out += QChar(u'0' + n / 10);
            out += QChar(u'0' + n % 10);
        } else {
            out += two(n);
        }
    };
    for (const DateToken& k : toks) {
        switch (k.kind) {
        case DTok::Literal: out += k.text; break;
        case DTok::D: out += QString::number(day); break;
        case DTok::DD: appendTwo(day); break;
        case DTok::DDD: out += QString::fromUtf8(kDayAbbrev[vbDayOfWeek(d) - 1]); break;
        case DTok::DDDD: out += QString::fromUtf8(kDayNames[vbDayOfWeek(d) - 1]); break;
        case DTok::ShortDate: out += shortDate(d); break;
        case DTok::LongDate: out += longDate(d); break;
        case DTok::W: out += QString::number(Weekday(d, fd)); break;
        case DTok::WW: out += QString::number(weekOfYear(d, fd, fw)); break;
        case DTok::M: out += QString::number(month); break;
        case DTok::MM: appendTwo(month); break;
        case DTok::MMM: out += QString::fromUtf8(kMonthAbbrev[month - 1]); break;
        case DTok::MMMM: out += QString::fromUtf8(kMonthNames[month - 1]); break;
        case DTok::Q: out += QString::number((month - 1) / 3 + 1); break;
        case DTok::Y: out += QString::number(d.dayOfYear()); break;
        case DTok::YY: appendTwo(year % 100); break;
        case DTok::YYYY: out += QString::number(year); break;
        case DTok::H: out += QString::number(hour); break;
        case DTok::HH: appendTwo(hour); break;
        case DTok::N: out += QString::number(t.minute()); break;
        case DTok::NN: appendTwo(t.minute()); break;
        case DTok::S: out += QString::number(t.second()); break;
        case DTok::SS: appendTwo(t.second()); break;
        case DTok::LongTime: out += longTime(t); break;
        case DTok::General: out += generalDate(v); break;
        case DTok::AmPm: {
            // Taken from the time itself, because the hour variable has already been brought down
            // to twelve hours.
            const bool pm = t.hour() >= 12;
            const QString& p = k.text;
            // The pattern is cut as it was typed, so "am/pm" prints "pm" and "AM/PM" prints "PM".
            if (p.size() == 5) out += pm ? p.mid(3, 2) : p.left(2);  // "AM/PM" as written
            else out += pm ? p.mid(2, 1) : p.left(1);                // "A/P"
            break;
        }
        }
    }
    return out;
}

bool isNamedNumberFormat(const QString& code) {
    return namedNumberFormat(code) != code ||
           code.trimmed().compare(QLatin1String("General Number"), Qt::CaseInsensitive) == 0;
}

// A code with date letters and no digit placeholders formats a number as a date.
bool isDateCode(const QString& code) {
    // Named number formats must be ruled out first: "Standard" holds a d and "Scientific" an s,
    // and the letter search below would take both for dates.
    if (isNamedNumberFormat(code)) return false;
    const QString c = namedDateFormat(code);
    if (c != code) return true;
    bool quoted = false, dateLetter = false;
    // Quoted and escaped characters are passed over. One digit placeholder outside them makes it a
    // number code at once, whatever letters it also holds.
    for (qsizetype i = 0; i < c.size(); ++i) {
        const QChar ch = c.at(i);
        if (quoted) {
            if (ch == QLatin1Char('"')) quoted = false;
            continue;
        }
        if (ch == QLatin1Char('"')) quoted = true;
        else if (ch == QLatin1Char('\\')) ++i;
        else if (ch == QLatin1Char('0') || ch == QLatin1Char('#')) return false;
        else if (QStringLiteral("dmyhnswqc").contains(ch.toLower())) dateLetter = true;
    }
    return dateLetter;
}

// ---- Character tables ----------------------------------------------------------

struct CodeTable {
    // The two directions of one single-byte code page. A byte without a character maps to U+FFFD,
    // and that mark is kept out of the reverse table.
    std::array<char16_t, 256> toUnicode{};
    QHash<char16_t, uchar> fromUnicode;
    // fromUnicode for the first 256 characters, the text of nearly every
    // file written: a byte, or -1 when the code page has none.
    std::array<qint16, 256> fromLow{};
    // Each ASCII character written as its own byte.
    bool asciiSame = false;
    // Stays false when Qt has no converter of that name; encoding and decoding then raise an error
    // instead of writing wrong bytes.
    bool valid = false;
};

CodeTable buildTable(const char* name) {
    CodeTable t;
    // Stateless, so that each byte is decoded by itself and nothing carries over to the next.
    QStringDecoder dec(name, QStringDecoder::Flag::Stateless);
    if (!dec.isValid()) return t;
    t.valid = true;
    // Runs downwards so that, when two bytes decode to the same character, the lower one is stored
    // last and is the one written.
    for (int b = 255; b >= 0; --b) {
        const char byte = char(b);
        const QString s = dec.decode(QByteArrayView(&byte, 1));
        const char16_t u = s.size() == 1 ? s.at(0).unicode() : u'\uFFFD';
        t.toUnicode[std::size_t(b)] = u;
        if (u != u'\uFFFD') t.fromUnicode.insert(u, uchar(b));
    }
    t.fromLow.fill(-1);
    for (auto it = t.fromUnicode.cbegin(); it != t.fromUnicode.cend(); ++it)
        if (it.key() < 256) t.fromLow[it.key()] = qint16(it.value());
    t.asciiSame = true;
    // The shortcut in encodeWith is right only if all 128 ASCII characters keep their own value,
    // so each of them is checked.
    for (int c = 0; c < 0x80; ++c) t.asciiSame = t.asciiSame && t.fromLow[std::size_t(c)] == c;
    return t;
}

const CodeTable& ansiTable() {
    static const CodeTable t = buildTable("windows-1252");
    return t;
}
const CodeTable& oemTable() {
    static const CodeTable t = buildTable("IBM437");
    return t;
}

QByteArray encodeWith(const CodeTable& table, const QString& text) {
    if (!table.valid) KorvaneFunctions::Raise(KorvaneFunctions::Err::Internal, QStringLiteral("Table de caractères indisponible"));
    // ASCII is the same bytes in every table: the most of every file, through
    // Qt's vectorised conversion.
    if (table.asciiSame && QtPrivate::isAscii(QStringView(text))) return text.toLatin1();
    // Written in place: a byte appended at a time cost more than the lookups.
    QByteArray out(text.size(), Qt::Uninitialized);
    // A character gives at most one byte, so the buffer is large enough. It is cut at the end
    // because a surrogate pair fills only one place.
    char* to = out.data();
    qsizetype n = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // The second half of a pair is passed over while c still holds the first. No single-byte
        // table has that, so the whole pair becomes one question mark.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) ++i;
        if (c.unicode() < 256) {
            const qint16 b = table.fromLow[c.unicode()];
            to[n++] = b < 0 ? '?' : char(b);
            continue;
        }
        const auto it = table.fromUnicode.constFind(c.unicode());
        to[n++] = it == table.fromUnicode.constEnd() ? '?' : char(it.value());
    }
    out.truncate(n);
    return out;
}

QString decodeWith(const CodeTable& table, QByteArrayView bytes) {
    if (!table.valid) KorvaneFunctions::Raise(KorvaneFunctions::Err::Internal, QStringLiteral("Table de caractères indisponible"));
    // Written in place: a character appended at a time cost more than the lookups.
    QString out(bytes.size(), Qt::Uninitialized);
    QChar* to = out.data();
    // Each byte gives exactly one character, so the length is known beforehand and no bounds test
    // is needed.
    for (const char b : bytes) *to++ = QChar(table.toUnicode[uchar(b)]);
    return out;
}

}  // namespace

// ---- Reading numbers -------------------------------------------------------------

bool IsNumeric(const QString& text) { return readNumber(text).state == NumberRead::Ok; }

// Null, an unset value and dates are not numeric. Texts go through the strict reader, so one that
// overflows, such as "1E400", is not numeric either.
bool IsNumeric(const QVariant& value) {
    if (!value.isValid() || value.isNull()) return false;
    switch (value.typeId()) {
    case QMetaType::QString: return IsNumeric(value.toString());
    case QMetaType::QByteArray: return IsNumeric(QString::fromUtf8(value.toByteArray()));
    case QMetaType::QDate:
    case QMetaType::QDateTime:
    case QMetaType::QTime: return false;
    default: {
        bool ok = false;
        value.toDouble(&ok);
        return ok;
    }
    }
}

// Reads as much of the beginning as makes a number and ignores the rest; with no number there the
// answer is 0. Blanks, tabs and line feeds are taken out everywhere first, so "1 2 abc" gives 12.
// The decimal sign is the point whatever the setting, so "1,5" gives 1.
double Val(const QString& text) {
    QString s;
    s.reserve(text.size());
    for (QChar c : text)
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QLatin1Char('\n')) s += c;
    const qsizetype n = s.size();
    if (n >= 2 && s.at(0) == QLatin1Char('&')) {
        const QChar kind = s.at(1).toUpper();
        const int radix = kind == QLatin1Char('H') ? 16 : kind == QLatin1Char('O') ? 8 : 0;
        if (!radix) return 0;
        quint64 v = 0;
        for (qsizetype i = 2; i < n; ++i) {
            const int d = hexValue(s.at(i));
            if (d < 0 || d >= radix) break;
            v = v * radix + d;
            // Raised at once here, while the strict reader goes on to look for a wrong digit.
            if (v > 0xFFFFFFFFull) raiseOverflow();
        }
        return radixValue(v).value;
    }
    std::string ascii;
    qsizetype i = 0;
    if (i < n && (s.at(i) == QLatin1Char('+') || s.at(i) == QLatin1Char('-'))) {
        if (s.at(i) == QLatin1Char('-')) ascii += '-';
        ++i;
    }
    int intDigits = 0, fracDigits = 0;
    while (i < n && isDigit(s.at(i))) {
        ascii += char(s.at(i++).unicode());
        ++intDigits;
    }
    if (i < n && s.at(i) == QLatin1Char('.')) {
        ascii += '.';
        ++i;
        while (i < n && isDigit(s.at(i))) {
            ascii += char(s.at(i++).unicode());
            ++fracDigits;
        }
    }
    if (intDigits + fracDigits == 0) return 0;
    long long exponent = 0;
    if (i < n && QStringLiteral("EeDd").contains(s.at(i))) {
        qsizetype k = i + 1;
        bool negative = false;
        if (k < n && (s.at(k) == QLatin1Char('+') || s.at(k) == QLatin1Char('-'))) negative = s.at(k++) == QLatin1Char('-');
        std::string digits;
        while (k < n && isDigit(s.at(k))) digits += char(s.at(k++).unicode());
        // An exponent mark without digits is left out, so "5E" and "5E+" both give 5.
        if (!digits.empty()) {
            if (digits.size() > 6) digits = "999999";
            exponent = std::stoll(digits) * (negative ? -1 : 1);
            ascii += 'e' + std::to_string(exponent);
        }
    }
    int significantInt = intDigits;
    for (std::size_t k = ascii[0] == '-' ? 1 : 0; k < ascii.size() && ascii[k] == '0' && significantInt > 0; ++k)
        --significantInt;
    const NumberRead r = asciiToDouble(ascii, significantInt, exponent);
    if (r.state != NumberRead::Ok) raiseOverflow();
    return r.value;
}

// ---- Conversions -----------------------------------------------------------------

namespace {
// A variant as a double the way VB converts it: numbers and booleans as they
// are (True = -1), text read as a number, Null → 94, Empty → 0.
double variantNumber(const QVariant& value) {
    // An unset value counts as 0, but a Null raises an error; the unset case has to be tested
    // first, because such a variant also says it is null.
    if (!value.isValid()) return 0;
    if (value.isNull()) raiseNull();
    // The numbers drivers give, read in place rather than through QVariant's
    // general conversion: the same doubles, a row of a list at a time.
    const void* data = value.constData();
    // The type id says what the data pointer points at, so each cast must match its case exactly.
    // Types without a case go through Qt's own conversion, and a type mismatch is raised when that
    // fails.
    switch (value.typeId()) {
    case QMetaType::Int: return double(*static_cast<const int*>(data));
    case QMetaType::UInt: return double(*static_cast<const uint*>(data));
    case QMetaType::LongLong: return double(*static_cast<const qlonglong*>(data));
    case QMetaType::ULongLong: return double(*static_cast<const qulonglong*>(data));
    case QMetaType::Double: return *static_cast<const double*>(data);
    case QMetaType::Float: return double(*static_cast<const float*>(data));
    case QMetaType::Bool: return value.toBool() ? -1 : 0;
    case QMetaType::QString: return numberOrRaise(*static_cast<const QString*>(data));
    case QMetaType::QByteArray: return numberOrRaise(QString::fromUtf8(value.toByteArray()));
    case QMetaType::QDate:
    case QMetaType::QDateTime: return ToDateSerial(value.toDateTime());
    default: {
        bool ok = false;
        const double d = value.toDouble(&ok);
        if (!ok) raiseTypeMismatch();
        return d;
    }
    }
}
}  // namespace

// The whole-number conversions go through a double and then round ties to even, so 2.5 gives 2 and
// 3.5 gives 4. CInt overflows outside -32768 to 32767, CLng outside the 32-bit range. True
// converts to -1.
qint16 CInt(double value) { return wholeNumber<qint16>(value); }
qint16 CInt(const QString& text) { return wholeNumber<qint16>(numberOrRaise(text)); }
qint16 CInt(const QVariant& value) { return wholeNumber<qint16>(variantNumber(value)); }
qint32 CLng(double value) { return wholeNumber<qint32>(value); }
qint32 CLng(const QString& text) { return wholeNumber<qint32>(numberOrRaise(text)); }
qint32 CLng(const QVariant& value) { return wholeNumber<qint32>(variantNumber(value)); }
double CDbl(const QString& text) { return numberOrRaise(text); }
double CDbl(const QVariant& value) { return variantNumber(value); }

// Infinities and NaN overflow along with values too large for a Single. Extra digits are lost
// without an error.
Single CSng(double value) {
    if (std::isnan(value) || std::fabs(value) > double(std::numeric_limits<float>::max())) raiseOverflow();
    return Single(value);
}
Single CSng(const QString& text) { return CSng(numberOrRaise(text)); }
Single CSng(const QVariant& value) {
    // A Single stored as such is handed back directly, with no detour through double.
    if (value.typeId() == QMetaType::Float && !value.isNull()) return value.toFloat();
    return CSng(variantNumber(value));
}

// Takes the French and the English words, blanks around them allowed, so it reads back what CStr
// writes for a boolean. Any other text must be a number: "0" is false, and an empty text raises a
// type mismatch.
bool CBool(const QString& text) {
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("Vrai"), Qt::CaseInsensitive) == 0 ||
        t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 || t == QLatin1String("#TRUE#"))
        return true;
    if (t.compare(QLatin1String("Faux"), Qt::CaseInsensitive) == 0 ||
        t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0 || t == QLatin1String("#FALSE#"))
        return false;
    return numberOrRaise(text) != 0;
}
// Texts are handled here because the general conversion would refuse "Vrai" as a number. A Null
// falls through to it and raises its error.
bool CBool(const QVariant& value) {
    if (value.typeId() == QMetaType::Bool && !value.isNull()) return value.toBool();
    if (value.typeId() == QMetaType::QString && !value.isNull()) return CBool(value.toString());
    return variantNumber(value) != 0;
}

// Scales, rounds ties to even and scales back: 0.125 to two digits becomes 12.5, then 12, then
// 0.12. Unlike Format it works on the binary value, so the two may differ in the last digit.
double Round(double value, int digits) {
    if (digits < 0) raiseInvalidCall();
    if (!std::isfinite(value)) return value;
    if (digits == 0) return toEven(value);
    const double scale = std::pow(10.0, digits);
    const double scaled = value * scale;
    // When the scaling goes beyond the range of a double, the value is returned as it came.
    if (!std::isfinite(scaled)) return value;
    return toEven(scaled) / scale;
}

// ---- Text forms --------------------------------------------------------------------

QString CStr(double value) { return generalForm(value, 15); }
// Seven digits where a Double gets fifteen: a Single holding 0.1 then shows "0,1" and not the tail
// of its binary value.
QString CStr(Single value) { return generalForm(value, 7); }
QString CStr(int value) { return QString::number(value); }
QString CStr(qint64 value) { return QString::number(value); }
QString CStr(bool value) { return value ? QStringLiteral("Vrai") : QStringLiteral("Faux"); }
QString CStr(const QDateTime& value) { return value.isValid() ? generalDate(value) : QString(); }
QString CStr(const QDate& value) { return value.isValid() ? shortDate(value) : QString(); }
QString CStr(const char* text) { return QString::fromUtf8(text); }

// An unset value gives an empty text, whereas a Null raises an error. Each type goes to its own
// form, so that figures use the decimal separator of the setting and booleans the French words.
QString CStr(const QVariant& value) {
    if (!value.isValid()) return QString();
    if (value.isNull()) raiseNull();
    switch (value.typeId()) {
    // Most values are texts already (a list reads thousands of them).
    case QMetaType::QString: return *static_cast<const QString*>(value.constData());
    case QMetaType::QByteArray: return QString::fromUtf8(*static_cast<const QByteArray*>(value.constData()));
    case QMetaType::Bool: return CStr(value.toBool());
    case QMetaType::Double: return CStr(value.toDouble());
    case QMetaType::Float: return CStr(value.toFloat());
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar: return CStr(value.toInt());
    case QMetaType::LongLong:
    case QMetaType::Long:
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::UChar: return CStr(value.toLongLong());
    // Kept apart from the signed types, since the upper half of its range does not fit in a
    // qint64.
    case QMetaType::ULongLong: return QString::number(value.toULongLong());
    case QMetaType::QDate: return CStr(value.toDate());
    case QMetaType::QDateTime: return CStr(value.toDateTime());
    case QMetaType::QTime: return longTime(value.toTime());
    default: return value.toString();
    }
}

// ---- Format --------------------------------------------------------------------------
//
// Numeric formats round half away from zero on the decimal form of the value
// (15 significant digits for a Double, 7 for a Single): Format(2.5, "0") is
// "3" and Format(1.005, "0.00") is "1,01", whereas CInt(2.5) is 2 and
// Round(1.005, 2) is 1 — the two rules of the original differ, and both are kept.

QString Format(double value, const QString& code) {
    // A code made of date letters treats the number as a day count: 45292 under "dd/mm/yyyy" gives
    // "01/01/2024". A number outside the range of dates then raises an overflow.
    if (!code.isEmpty() && isDateCode(code)) return formatDate(FromDateSerial(value), code, vbSunday, vbFirstJan1);
    return formatNumber(value, code, 15);
}
QString Format(Single value, const QString& code) {
    if (!code.isEmpty() && isDateCode(code)) return formatDate(FromDateSerial(value), code, vbSunday, vbFirstJan1);
    return formatNumber(value, code, 7);
}
QString Format(int value, const QString& code) { return Format(double(value), code); }
// Goes through a double and its 15 significant digits, so the lower places of a longer number show
// as zeros.
QString Format(qint64 value, const QString& code) { return Format(double(value), code); }

QString Format(const QDateTime& value, const QString& code, int firstDayOfWeek, int firstWeekOfYear) {
    return formatDate(value, code, firstDayOfWeek, firstWeekOfYear);
}
QString Format(const QDate& value, const QString& code, int firstDayOfWeek, int firstWeekOfYear) {
    return formatDate(value.startOfDay(), code, firstDayOfWeek, firstWeekOfYear);
}

QString Format(const QString& text, const QString& code) {
    // A text that does not read as a number comes back unchanged, and so does one given without a
    // code. Dates written as text are not recognised here.
    const NumberRead r = readNumber(text);
    if (r.state != NumberRead::Ok) return text;
    if (code.isEmpty()) return text;
    return Format(r.value, code);
}
QString Format(const char* text, const QString& code) { return Format(QString::fromUtf8(text), code); }

QString Format(const QVariant& value, const QString& code, int firstDayOfWeek, int firstWeekOfYear) {
    // Null gives an empty text here, where CStr raises an error.
    if (!value.isValid() || value.isNull()) return QString();
    switch (value.typeId()) {
    case QMetaType::QDate: return Format(value.toDate(), code, firstDayOfWeek, firstWeekOfYear);
    case QMetaType::QDateTime: return Format(value.toDateTime(), code, firstDayOfWeek, firstWeekOfYear);
    case QMetaType::QTime:
        // The time is set on day 0, so the general form shows the time alone.
        return Format(QDateTime(kSerialOrigin, value.toTime()), code, firstDayOfWeek, firstWeekOfYear);
    case QMetaType::QString: return Format(value.toString(), code);
    case QMetaType::QByteArray: return Format(QString::fromUtf8(value.toByteArray()), code);
    case QMetaType::Bool: return Format(value.toBool() ? -1.0 : 0.0, code);
    case QMetaType::Float: return Format(value.toFloat(), code);
    default: {
        bool ok = false;
        const double d = value.toDouble(&ok);
        return ok ? Format(d, code) : value.toString();
    }
    }
}

// ---- Dates -----------------------------------------------------------------------------

int Weekday(const QDate& date, int firstDayOfWeek) {
    // The first day of the week counts as 1: with Monday first, a Wednesday is (4 - 2 + 7) % 7 + 1
    // = 3. Adding 7 keeps the remainder from going negative.
    const int fd = normDayOfWeek(firstDayOfWeek);
    return (vbDayOfWeek(date) - fd + 7) % 7 + 1;
}

int DatePart(const QString& interval, const QDateTime& value, int firstDayOfWeek, int firstWeekOfYear) {
    // The intervals are whole words, not codes: "m" is the month and "n" the minute whatever
    // stands around them, "y" is the day of the year and "yyyy" the year. An unknown interval
    // raises an error.
    const QString i = interval.trimmed().toLower();
    const QDate d = value.date();
    const QTime t = value.time();
    if (i == QLatin1String("yyyy")) return d.year();
    if (i == QLatin1String("q")) return (d.month() - 1) / 3 + 1;
    if (i == QLatin1String("m")) return d.month();
    if (i == QLatin1String("y")) return d.dayOfYear();
    if (i == QLatin1String("d")) return d.day();
    if (i == QLatin1String("w")) return Weekday(d, firstDayOfWeek);
    if (i == QLatin1String("ww")) return weekOfYear(d, firstDayOfWeek, firstWeekOfYear);
    if (i == QLatin1String("h")) return t.hour();
    if (i == QLatin1String("n")) return t.minute();
    if (i == QLatin1String("s")) return t.second();
    raiseInvalidCall();
}
int DatePart(const QString& interval, const QDate& value, int firstDayOfWeek, int firstWeekOfYear) {
    return DatePart(interval, value.startOfDay(), firstDayOfWeek, firstWeekOfYear);
}

QString MonthName(int month, bool abbreviate) {
    // The range is checked before the number is used as an index into the name tables.
    if (month < 1 || month > 12) raiseInvalidCall();
    return QString::fromUtf8(abbreviate ? kMonthAbbrev[month - 1] : kMonthNames[month - 1]);
}

QString WeekdayName(int weekday, bool abbreviate, int firstDayOfWeek) {
    if (weekday < 1 || weekday > 7) raiseInvalidCall();
    // Turns a position in the caller's week into one counted from Sunday: 1 with Monday first
    // gives index 1, "lundi". It undoes Weekday when both are given the same first day.
    const int sundayBased = (weekday - 1 + normDayOfWeek(firstDayOfWeek) - 1) % 7;
    return QString::fromUtf8(abbreviate ? kDayAbbrev[sundayBased] : kDayNames[sundayBased]);
}

// The range test is written as a negated "inside" so that NaN, for which both comparisons are
// false, raises the overflow too.
QDateTime FromDateSerial(double serial) {
    // Only 01/01/100 to 31/12/9999 are dates; anything else overflows before a
    // whole day count is made of it (a huge number has none).
    if (!(serial > kFirstDateSerial - 1.0 && serial < kLastDateSerial + 1.0)) raiseOverflow();
    // Negative serials count the days back but the time forward (VB's rule).
    const double days = std::trunc(serial);
    // -1.25 is one day back and a quarter of a day forward: 29/12/1899 at 06:00.
    const double fraction = std::fabs(serial - days);
    qint64 ms = qint64(std::llround(fraction * 86400000.0));
    qint64 wholeDays = qint64(days);
    // Rounding to milliseconds can fill the day completely, which a QTime cannot hold. The time
    // then starts again at midnight and the day count moves one further from zero.
    if (ms >= 86400000) {
        ms -= 86400000;
        wholeDays += serial < 0 ? -1 : 1;
    }
    return QDateTime(kSerialOrigin.addDays(wholeDays), QTime(0, 0).addMSecs(int(ms)));
}

// The reverse of FromDateSerial: before day 0 the time is subtracted, so 29/12/1899 at 06:00 gives
// -1.25. Comparing two such negative numbers of the same day therefore puts the later time first.
double ToDateSerial(const QDateTime& value) {
    const qint64 days = kSerialOrigin.daysTo(value.date());
    const double fraction = value.time().msecsSinceStartOfDay() / 86400000.0;
    return days >= 0 ? double(days) + fraction : double(days) - fraction;
}

// ---- Colours ---------------------------------------------------------------------------

QColor ColorFromLong(qint32 value) {
    // The lowest byte is red, then green, then blue, so 255 is pure red. With the top bit set the
    // low byte is the index of a system colour, looked up in the application's current palette; an
    // index not listed gives the window colour.
    const quint32 v = quint32(value);
    if (v & 0x80000000u) {
        const QPalette p = QGuiApplication::palette();
        switch (v & 0xFFu) {
        case 5: return p.color(QPalette::Base);         // window background
        case 8: return p.color(QPalette::Text);         // window text
        case 15: return p.color(QPalette::Button);      // button face
        case 18: return p.color(QPalette::ButtonText);  // button text
        case 13: return p.color(QPalette::Highlight);
        case 14: return p.color(QPalette::HighlightedText);
        case 16: return p.color(QPalette::Mid);         // button shadow
        case 17: return p.color(QPalette::PlaceholderText);  // grey text
        default: return p.color(QPalette::Window);
        }
    }
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

// Transparency is dropped. The result is a plain colour without the top bit, so a system colour
// read by ColorFromLong does not come back as its index.
qint32 LongFromColor(const QColor& color) {
    return qint32(quint32(color.blue()) << 16 | quint32(color.green()) << 8 | quint32(color.red()));
}

// ---- Character tables ------------------------------------------------------------------

namespace Codec {
QByteArray ToAnsi(const QString& text) { return encodeWith(ansiTable(), text); }
QString FromAnsi(QByteArrayView bytes) { return decodeWith(ansiTable(), bytes); }
// There and back again, which shows a text as this code page would keep it: characters it does not
// have come out as question marks.
QString AnsiText(const QString& text) { return FromAnsi(ToAnsi(text)); }
// Lets a caller name the first character that would be lost. A surrogate pair is returned whole,
// since half of it is no character, and nothing is returned when the text fits.
std::optional<QString> FirstOutsideAnsi(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) return text.mid(i, 2);
        if (AnsiCode(c) < 0) return QString(c);
    }
    return std::nullopt;
}
// Gives -1 for a character outside the code page, leaving the choice of a substitute to the
// caller.
int AnsiCode(QChar c) {
    const auto it = ansiTable().fromUnicode.constFind(c.unicode());
    return it == ansiTable().fromUnicode.constEnd() ? -1 : int(it.value());
}
QByteArray ToOem(const QString& text) { return encodeWith(oemTable(), text); }
QString FromOem(const QByteArray& bytes) { return decodeWith(oemTable(), bytes); }
}  // namespace Codec

// Looks at the first character only and raises an error for an empty text. A character outside the
// code page gives the code of the question mark, 63, as encoding it would.
int Asc(const QString& text) {
    if (text.isEmpty()) raiseInvalidCall();
    const int code = Codec::AnsiCode(text.at(0));
    return code < 0 ? int('?') : code;
}

// Goes through the code page and not straight to Unicode: 128 gives "€", which is U+20AC. Codes
// outside 0 to 255 raise an error before the table is read.
QString Chr(int code) {
    if (code < 0 || code > 255) raiseInvalidCall();
    return QString(QChar(ansiTable().toUnicode[std::size_t(code)]));
}

}  // namespace KorvaneFunctions
