// Numbers, text forms, format codes and character tables as the original computes them.
#include "ErrorOf.h"
#include "ScopedState.h"
#include "base/AppState.h"
#include "base/Compat.h"
#include "base/KvError.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace KorvaneFunctions;

namespace {

using Separator = qvtest::ScopedSeparator;

// Expected texts are built from the constant itself, so the grouping cases below hold whatever
// character ThousandsSeparator is.
const QString nb = QString(QChar(ThousandsSeparator));

}  // namespace

// ---- Whole-number conversions ------------------------------------------------------

TEST(CompatConvert, CIntRoundsHalfToEven) {
    // A tie goes to the even neighbour: 2.5 gives 2, 3.5 gives 4, and -0.5 gives 0. The limits are
    // held to the rounded value, so 32767.4 still fits as 32767 and -32768.5 fits as -32768.
    const struct {
        double in;
        qint16 out;
    } cases[] = {{2.5, 2},   {3.5, 4},       {-2.5, -2},         {0.5, 0},          {1.5, 2},        {-0.5, 0},
                 {-1.5, -2}, {2.4999999, 2}, {2.5000001, 3},     {32767.4, 32767},  {-32768.5, -32768},
                 {0, 0},     {-3.7, -4},     {32766.5, 32766}};
    for (const auto& c : cases) EXPECT_EQ(CInt(c.in), c.out) << c.in;
}

// Rounding comes before the range check: 32767.5 ties to the even 32768 and -32768.6 goes to
// -32769, both one step outside 16 bits. NaN raises the same error 6. The text "32768" also gives
// 6, not the 13 of unreadable text, because it is first read as a number.
TEST(CompatConvert, WholeNumbersOutOfRangeRaiseOverflow) {
    for (double v : {32767.5, 32768.0, -32769.0, -32768.6, 1e10}) EXPECT_EQ(qvtest::ErrorOf([&] { CInt(v); }), 6) << v;
    EXPECT_EQ(qvtest::ErrorOf([] { CInt(std::numeric_limits<double>::quiet_NaN()); }), 6);
    EXPECT_EQ(qvtest::ErrorOf([] { CInt(QStringLiteral("32768")); }), 6);

    EXPECT_EQ(CLng(2147483647.0), 2147483647);
    EXPECT_EQ(CLng(-2147483648.0), std::numeric_limits<qint32>::min());
    EXPECT_EQ(CLng(-2147483648.5), std::numeric_limits<qint32>::min());  // to even
    // A double holds this half exactly, so it is a true tie. The even neighbour 2147483646 is in
    // range, while 2147483647.5 below ties up to 2147483648 and overflows.
    EXPECT_EQ(CLng(2147483646.5), 2147483646);
    for (double v : {2147483647.5, 2147483648.0, -2147483649.0}) EXPECT_EQ(qvtest::ErrorOf([&] { CLng(v); }), 6) << v;

    try {
        CInt(40000.0);
        // Reached only when no error was raised; without it a conversion that let 40000 through
        // would pass this test unnoticed.
        FAIL();
    } catch (const KorvaneFunctions::KvError& e) {
        EXPECT_EQ(e.description(), QStringLiteral("Dépassement de capacité"));
    }
}

TEST(CompatConvert, TextConversions) {
    // The decimal separator is part of the input here: the same text is a number or an error
    // depending on it, so it is set before the first conversion.
    Separator sep(QStringLiteral(","));
    // Text is read as a number first and then rounded like a double, so "12,5" ties down to 12 and
    // "13,5" ties up to 14. Blanks around the number are accepted.
    EXPECT_EQ(CInt("12,5"), 12);
    EXPECT_EQ(CInt(" 13,5 "), 14);
    EXPECT_EQ(CInt("1E3"), 1000);
    // Up to four hexadecimal digits are taken as a signed 16-bit value, so FFFF is -1 even when
    // the target is CLng. A fifth digit makes it a 32-bit value, and 10000 is 65536.
    EXPECT_EQ(CInt("&HFFFF"), -1);
    EXPECT_EQ(CLng("&HFFFF"), -1);
    EXPECT_EQ(CLng("&H10000"), 65536);
    EXPECT_EQ(CLng("-123456"), -123456);
    EXPECT_DOUBLE_EQ(CDbl("1,5"), 1.5);
    EXPECT_DOUBLE_EQ(CDbl("-,25"), -0.25);
    // A number too small for a double becomes 0 without an error, whereas one too large, such as
    // "1E400" below, raises 6.
    EXPECT_DOUBLE_EQ(CDbl("1E-400"), 0.0);
    EXPECT_FLOAT_EQ(CSng("0,1"), 0.1f);
    // With the comma in force the point is not a decimal sign, and a blank inside the digits or
    // trailing letters spoil the whole text. Empty and blank texts are errors too, not 0.
    for (const char* bad : {"abc", "", "  ", "12.5", "1 000", "12abc"}) {
        EXPECT_EQ(qvtest::ErrorOf([&] { CInt(bad); }), 13) << bad;
        EXPECT_EQ(qvtest::ErrorOf([&] { CDbl(bad); }), 13) << bad;
    }
    EXPECT_EQ(qvtest::ErrorOf([] { CDbl("1E400"); }), 6);
    // 1E39 is an ordinary double but lies beyond the largest single, about 3.4E38, so the overflow
    // comes from the narrower type.
    EXPECT_EQ(qvtest::ErrorOf([] { CSng("1E39"); }), 6);
    try {
        CLng("x");
        FAIL();
    } catch (const KorvaneFunctions::KvError& e) {
        EXPECT_EQ(e.description(), QStringLiteral("Type incompatible"));
    }

    // This object takes over from sep, which is still in scope, and the two forms swap roles:
    // "12.5" now reads and "12,5" raises 13.
    Separator dot(QStringLiteral("."));
    EXPECT_DOUBLE_EQ(CDbl("12.5"), 12.5);
    EXPECT_EQ(qvtest::ErrorOf([] { CDbl("12,5"); }), 13);
}

TEST(CompatConvert, VariantConversions) {
    // A QVariant without a type counts as 0. The typed null further down raises an error instead,
    // so the two must be told apart before any conversion.
    EXPECT_EQ(CInt(QVariant()), 0);                         // Empty
    // True is -1, all bits set, not the 1 that C++ gives.
    EXPECT_EQ(CInt(QVariant(true)), -1);
    EXPECT_EQ(CInt(QVariant(2.5)), 2);
    EXPECT_EQ(CInt(QVariant(QStringLiteral("7"))), 7);
    EXPECT_EQ(CLng(QVariant(qlonglong(42))), 42);
    // The bytes are read as the text "15", not as binary data.
    EXPECT_EQ(CLng(QVariant(QByteArray("15"))), 15);
    // A NULL column is no number.
    const QVariant null(QMetaType::fromType<int>());
    EXPECT_EQ(qvtest::ErrorOf([&] { CLng(null); }), ErrInvalidUseOfNull);
    // Text is no way round the rule: CStr of a null raises as well, though CStr(QVariant()) gives
    // an empty text.
    EXPECT_EQ(qvtest::ErrorOf([&] { CStr(null); }), ErrInvalidUseOfNull);
    EXPECT_EQ(qvtest::ErrorOf([] { CDbl(QVariant(QStringLiteral("x"))); }), 13);
    EXPECT_FLOAT_EQ(CSng(QVariant(0.25f)), 0.25f);
}

// The French and English words are both accepted in any case, also between # signs. Other text
// must read as a number, and a value other than 0 is true, so "2,5" is true; "oui" is neither word
// nor number and raises 13. "2,5" rests on the comma being the separator already in force, as this
// test sets none.
TEST(CompatConvert, CBool) {
    const struct {
        const char* in;
        bool out;
    } cases[] = {{"Vrai", true}, {"faux", false}, {"True", true}, {"FALSE", false}, {"0", false},
                 {"-1", true},   {"2,5", true},   {" 1 ", true},  {"#TRUE#", true}};
    for (const auto& c : cases) EXPECT_EQ(CBool(c.in), c.out) << c.in;
    EXPECT_EQ(qvtest::ErrorOf([] { CBool("oui"); }), 13);
    EXPECT_TRUE(CBool(QVariant(1)));
}

TEST(CompatConvert, RoundIsHalfToEvenOnTheBinaryValue) {
    // 0.125 and 0.375 are exact in binary, so they are real ties and go to the even digit, 0.12
    // and 0.38. 1.005 is stored slightly below its written value, so it is no tie and gives 1.0.
    // Format, by contrast, turns the same 1.005 into 1,01.
    const struct {
        double in;
        int digits;
        double out;
    } cases[] = {{2.5, 0, 2},        {3.5, 0, 4},       {-2.5, 0, -2},     {0.285, 2, 0.28},  {1.005, 2, 1.0},
                 {0.125, 2, 0.12},   {0.375, 2, 0.38},  {1.23456, 3, 1.235}, {-1.555, 2, -1.56}, {12.0, 3, 12.0},
                 {123.456, 1, 123.5}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(Round(c.in, c.digits), c.out) << c.in << " " << c.digits;
    // A negative digit count is refused as a bad argument, error 5, rather than rounding to tens.
    EXPECT_EQ(qvtest::ErrorOf([] { Round(1.5, -1); }), 5);
}

// ---- Reading numbers ---------------------------------------------------------------

TEST(CompatRead, IsNumericWithCommaSeparator) {
    // IsNumeric never raises: a text that CDbl would refuse, for its form or for its size, gives
    // false. The separator is set because "1,5" and "1.5" trade answers with it.
    Separator sep(QStringLiteral(","));
    // A digit is needed, but on one side of the comma only: ",5" and "5," pass, "," does not.
    // Outer blanks pass, inner ones do not, not even after the sign. D works as an exponent letter
    // like E, and either needs digits after it. "1E400" overflows and is no number, "1E-400" reads
    // as 0 and is one. Nine hexadecimal digits exceed 32 bits, and digits of other scripts are not
    // accepted.
    const struct {
        const char* in;
        bool out;
    } cases[] = {
        {"", false},      {"   ", false},   {"12", true},     {" 12 ", true},   {"\t7\r\n", true}, {"-12", true},
        {"+12", true},    {"1,5", true},    {"1.5", false},   {",5", true},     {"5,", true},      {",", false},
        {"1,2,3", false}, {"1 000", false}, {"1E5", true},    {"1e-5", true},   {"1D2", true},     {"1E", false},
        {"1E+", false},   {"E5", false},    {"&HFF", true},   {"&hff", true},   {"&H", false},     {"&HG", false},
        {"&O17", true},   {"&O8", false},   {"12abc", false}, {"1 2", false},   {"- 12", false},   {"--1", false},
        {"-", false},     {"1E400", false}, {"1E-400", true}, {"&H123456789", false}, {"١٢", false}, {"0012", true},
    };
    for (const auto& c : cases) EXPECT_EQ(IsNumeric(c.in), c.out) << '"' << c.in << '"';
}

TEST(CompatRead, IsNumericFollowsTheWorkstationSeparator) {
    Separator dot(QStringLiteral("."));
    EXPECT_TRUE(IsNumeric("1.5"));
    EXPECT_FALSE(IsNumeric("1,5"));
}

// For variants the type decides, and only text is parsed. An untyped QVariant is not numeric
// although CInt turns it into 0, so a false answer here does not mean that the conversion would
// raise. A date is not numeric either.
TEST(CompatRead, IsNumericOfVariants) {
    EXPECT_TRUE(IsNumeric(QVariant(3)));
    EXPECT_TRUE(IsNumeric(QVariant(2.5)));
    EXPECT_TRUE(IsNumeric(QVariant(true)));
    EXPECT_TRUE(IsNumeric(QVariant(QStringLiteral("12"))));
    EXPECT_FALSE(IsNumeric(QVariant(QStringLiteral("abc"))));
    EXPECT_FALSE(IsNumeric(QVariant()));
    EXPECT_FALSE(IsNumeric(QVariant(QMetaType::fromType<double>())));
    EXPECT_FALSE(IsNumeric(QVariant(QDate(2019, 3, 5))));
}

TEST(CompatRead, Val) {
    Separator sep(QStringLiteral(","));  // Val never reads the workstation separator
    // Val reads as far as the text makes sense and drops the rest: "1.2.3" gives 1.2, and "1E+"
    // gives 1 because an exponent without digits is left out. Blanks are skipped even between
    // digits, so " 1 2 3" is 123. Text that starts with no number gives 0 instead of an error.
    // With the point as its only decimal sign, "1,5" stops at 1.
    const struct {
        const char* in;
        double out;
    } cases[] = {{"12abc", 12},   {" 1 2 3", 123},    {"-12.5", -12.5},  {"1,5", 1},       {"&HFF", 255},
                 {"&HFFFF", -1},  {"&H10000", 65536}, {"&O17", 15},      {"&H", 0},        {"", 0},
                 {"abc", 0},      {"1e3", 1000},      {"1e", 1},         {"1E+", 1},       {"1.2.3", 1.2},
                 {".5", 0.5},     {"  -  3", -3},     {"1D2", 100},      {"\t\n42", 42},   {"+7x", 7},
                 {"&HFFx", 255},  {"-", 0},           {"12%", 12},       {"0042", 42},     {"1e-400", 0}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(Val(c.in), c.out) << '"' << c.in << '"';
    // The one error in this test: bad text is forgiven, but a well-formed number too large for a
    // double still raises overflow.
    EXPECT_EQ(qvtest::ErrorOf([] { Val("1E400"); }), 6);
}

// ---- Text forms --------------------------------------------------------------------

TEST(CompatText, CStrOfDoubleHas15SignificantDigits) {
    Separator sep(QStringLiteral(","));
    // The plain form holds for decimal exponents from -5 to 14: 123456789012345 (exponent 14) is
    // written out, 1E+15 is not, and 0,00001 is while 1E-06 is not. Digits are cut to 15 before
    // trailing zeros go, which makes 0.1 + 0.2 read 0,3. Negative zero loses its sign.
    const struct {
        double in;
        const char* out;
    } cases[] = {
        {1.0 / 3, "0,333333333333333"}, {2.0 / 3, "0,666666666666667"}, {0.1 + 0.2, "0,3"},
        {1e16, "1E+16"},                {1e15, "1E+15"},                {123456789012345.0, "123456789012345"},
        {0.00001, "0,00001"},           {0.000001, "1E-06"},            {-2.5, "-2,5"},
        {0.0, "0"},                     {-0.0, "0"},                    {1234567.891, "1234567,891"},
        {1.5e-10, "1,5E-10"},           {1e100, "1E+100"},              {100.0, "100"},
        {1234567890123456.0, "1,23456789012346E+15"},                   {-0.00012, "-0,00012"},
    };
    for (const auto& c : cases) EXPECT_EQ(CStr(c.in), QString::fromUtf8(c.out)) << c.in;
}

TEST(CompatText, CStrOfSingleHas7SignificantDigits) {
    Separator sep(QStringLiteral(","));
    // The rule is that of doubles with 7 digits in place of 15, so the exponent form starts at 10
    // million: 1234567 stays plain and 12345678 rounds to 1,234568E+07.
    const struct {
        Single in;
        const char* out;
    } cases[] = {{1.0f / 3, "0,3333333"}, {2.0f / 3, "0,6666667"}, {0.1f, "0,1"},
                 {1234567.0f, "1234567"}, {12345678.0f, "1,234568E+07"}, {0.1f + 0.2f, "0,3"},
                 {-1.5f, "-1,5"}};
    for (const auto& c : cases) EXPECT_EQ(CStr(c.in), QString::fromUtf8(c.out)) << c.in;
}

TEST(CompatText, SingleSumsStayInSinglePrecision) {
    // Ten times 0.1 in single precision is not 1 in double precision.
    Single s = 0;
    // Each sum is rounded to single precision. Adding in double and narrowing once at the end
    // could hide the drift that the next lines look for.
    for (int i = 0; i < 10; ++i) s += Single(0.1);
    EXPECT_NE(double(s), 1.0);
    EXPECT_EQ(CStr(s), QStringLiteral("1"));            // shows as 1 with 7 digits
    // Widening changes no bit of the value, only the digits shown: 15 instead of 7, which brings
    // out the 1,00000011920929 that printed as 1. The argument's type therefore decides the text.
    EXPECT_EQ(CStr(double(s)), QStringLiteral("1,00000011920929"));
}

TEST(CompatText, CStrOfOtherTypes) {
    Separator sep(QStringLiteral(","));
    EXPECT_EQ(CStr(true), QStringLiteral("Vrai"));
    EXPECT_EQ(CStr(false), QStringLiteral("Faux"));
    EXPECT_EQ(CStr(42), QStringLiteral("42"));
    EXPECT_EQ(CStr(qint64(-9000000000)), QStringLiteral("-9000000000"));
    EXPECT_EQ(CStr(QDateTime(QDate(2019, 3, 5), QTime(14, 5, 9))), QStringLiteral("05/03/2019 14:05:09"));
    // A time of exactly midnight is left out of the text. In the same way a date of 30/12/1899,
    // day zero of the date serials, is left out and just the time remains.
    EXPECT_EQ(CStr(QDateTime(QDate(2019, 3, 5), QTime(0, 0))), QStringLiteral("05/03/2019"));
    EXPECT_EQ(CStr(QDateTime(QDate(1899, 12, 30), QTime(10, 0))), QStringLiteral("10:00:00"));
    EXPECT_EQ(CStr(QVariant(0.5)), QStringLiteral("0,5"));
    EXPECT_EQ(CStr(QVariant(true)), QStringLiteral("Vrai"));
    EXPECT_EQ(CStr(QVariant()), QString());
    EXPECT_EQ(CStr("abc"), QStringLiteral("abc"));
    // Texts as the drivers hand them: a binary column comes as bytes.
    EXPECT_EQ(CStr(QVariant(QStringLiteral("Blé"))), QStringLiteral("Blé"));
    // The bytes are decoded as UTF-8, not through the Windows-1252 table of Codec, which would
    // turn the two bytes of "é" into two characters.
    EXPECT_EQ(CStr(QVariant(QByteArray("Blé"))), QStringLiteral("Blé"));
    EXPECT_EQ(CStr(QVariant(QString())), QString());

    Separator dot(QStringLiteral("."));
    EXPECT_EQ(CStr(0.5), QStringLiteral("0.5"));
    EXPECT_EQ(CStr(1.0f / 3), QStringLiteral("0.3333333"));
}

// ---- Numeric formats ---------------------------------------------------------------

TEST(CompatFormat, NumericCodes) {
    // Format rounds halves away from zero on the decimal digits, unlike CInt and Round: 2.5 gives
    // 3, -2.5 gives -3 and 2.675 gives 2,68. A negative that rounds to zero drops its sign, so
    // -0.001 is 0,00.
    Separator sep(QStringLiteral(","));
    // Semicolons part the positive, negative and zero forms; an empty negative part falls back on
    // the first one with a minus. A trailing comma divides by 1000, so 1234567 shows as 1 235.
    // Digits beyond the placeholders are kept, and a literal between placeholders splits them:
    // 1234 in "00-00" is 12-34. In "0.00E+00", 9999 rounds up to 10,00 and the exponent moves to
    // 04.
    const struct {
        double in;
        const char* code;
        // A QString, unlike the other tables' char pointers, because the expected texts are joined
        // with nb at run time.
        QString out;
    } cases[] = {
        {1234567, "##,##0", "1" + nb + "234" + nb + "567"},
        {0, "##,##0", "0"},
        {999, "##,##0", "999"},
        {1000, "##,##0", "1" + nb + "000"},
        {-1234, "##,##0", "-1" + nb + "234"},
        {1234.6, "##,##0", "1" + nb + "235"},
        {1234.5, "#,##0.00", "1" + nb + "234,50"},
        {0.5, "#,##0.00", "0,50"},
        {-1234567.891, "#,##0.00", "-1" + nb + "234" + nb + "567,89"},
        {2.5, "0", "3"},
        {3.5, "0", "4"},
        {-2.5, "0", "-3"},
        {1.005, "0.00", "1,01"},
        {2.675, "0.00", "2,68"},
        {0.125, "0.00", "0,13"},
        {-0.001, "0.00", "0,00"},
        {9.999, "0.00", "10,00"},
        {12.345, "0.000", "12,345"},
        {12.3456, "0.000", "12,346"},
        {5.25, "#0.0", "5,3"},
        {0.04, "#0.0", "0,0"},
        {123.45, "#0.0", "123,5"},
        {1234, "00000000", "00001234"},
        {123456789, "00000000", "123456789"},
        {7, "0", "7"},
        {0.1234, "0.00%", "12,34%"},
        {12.5, "0.00 \"kg\"", "12,50 kg"},
        {1234, "#,##0\" kg\"", "1" + nb + "234 kg"},
        {5, "\\N\\° 0", "N° 5"},
        {0.5, "#.##", ",5"},
        {5, "#.##", "5,"},
        {0, "#", ""},
        {1234.5, "0.00E+00", "1,23E+03"},
        {0.000123, "0.00E+00", "1,23E-04"},
        {123, "0.00E-00", "1,23E02"},
        {9999, "0.00E+00", "1,00E+04"},
        {1234567, "#,##0,", "1" + nb + "235"},
        {-5, "0;(0)", "(5)"},
        {5, "0;(0)", "5"},
        {0, "0;(0);\"zéro\"", "zéro"},
        {-5, "0;;\"zéro\"", "-5"},
        {1234.567, "Fixed", "1234,57"},
        {1234.567, "Standard", "1" + nb + "234,57"},
        {0.5, "Percent", "50,00%"},
        {0.1, "General Number", "0,1"},
        {2.5, "", "2,5"},
        {1234, "00-00", "12-34"},
        {5, "00-00", "00-05"},
    };
    // The codes are decoded from UTF-8 first: in "\\N\\° 0" the backslash must cover the whole
    // "°", which is two bytes in the literal.
    for (const auto& c : cases) EXPECT_EQ(Format(c.in, QString::fromUtf8(c.code)), c.out) << c.in << " " << c.code;
}

TEST(CompatFormat, NumericCodesFollowTheSeparator) {
    Separator dot(QStringLiteral("."));
    // The point in the code is a placeholder, replaced by the separator in force; the grouping
    // character does not change with it.
    EXPECT_EQ(Format(1234567.891, "#,##0.00"), "1" + nb + "234" + nb + "567.89");
    EXPECT_EQ(Format(0.5, "0.00"), QStringLiteral("0.50"));
}

TEST(CompatFormat, SinglesAndWholeNumbers) {
    Separator sep(QStringLiteral(","));
    // A Single goes in with its 7 significant digits. The sum widened to double is about
    // 0.3000000119 and would show 0,300000012 at nine decimals.
    EXPECT_EQ(Format(Single(0.1f) + Single(0.2f), "0.000000000"), QStringLiteral("0,300000000"));
    EXPECT_EQ(Format(1234567, "##,##0"), "1" + nb + "234" + nb + "567");
    // The minus stands before the padding and takes none of the three places.
    EXPECT_EQ(Format(qint64(-42), "000"), QStringLiteral("-042"));
}

TEST(CompatFormat, TextValues) {
    Separator sep(QStringLiteral(","));
    // Only text that reads as a decimal number is padded.
    EXPECT_EQ(Format(QStringLiteral("1E5"), "00000000"), QStringLiteral("00100000"));
    // The text is turned into the number 42 and padded afresh, so its own leading zeros do not add
    // to the width.
    EXPECT_EQ(Format(QStringLiteral("0042"), "00000000"), QStringLiteral("00000042"));
    EXPECT_EQ(Format(QStringLiteral("12AB"), "00000000"), QStringLiteral("12AB"));
    // The whole text must read as a number. A readable start such as "1E5" is not enough, and the
    // text comes back unchanged, without an error.
    EXPECT_EQ(Format(QStringLiteral("1E5F"), "00000000"), QStringLiteral("1E5F"));
    EXPECT_EQ(Format("12,5", "0.00"), QStringLiteral("12,50"));
    EXPECT_EQ(Format(QVariant(QStringLiteral("abc")), "0.00"), QStringLiteral("abc"));
    EXPECT_EQ(Format(QVariant(12), "000"), QStringLiteral("012"));
    // Empty and null both give an empty text here, though CStr raises for the null.
    EXPECT_EQ(Format(QVariant(), "000"), QString());
    EXPECT_EQ(Format(QVariant(QMetaType::fromType<double>()), "000"), QString());
}

// ---- Date formats ------------------------------------------------------------------

TEST(CompatFormat, DateCodesWithFrenchNames) {
    const QDateTime t(QDate(2019, 3, 5), QTime(9, 7, 3));
    // The run length of a letter picks the form: d is 5, dd is 05, ddd is mar., dddd is mardi, and
    // five or six give the short and long dates. Letter case is ignored. y is the day of the year,
    // 31 + 28 + 5 = 64, and w counts from Sunday, which makes a Tuesday 3.
    const struct {
        const char* code;
        const char* out;
    } cases[] = {
        {"dddd dd mmmm yyyy", "mardi 05 mars 2019"},
        {"dd/mm/yyyy", "05/03/2019"},
        {"dd/mm/yy", "05/03/19"},
        {"mmm yyyy", "mars 2019"},
        {"mmmm yyyy", "mars 2019"},
        {"hh:nn", "09:07"},
        {"hh:nn:ss", "09:07:03"},
        {"yyyymmdd", "20190305"},
        {"yyyymmddhhnn", "201903050907"},
        {"d", "5"},
        {"m", "3"},
        {"hh:mm", "09:07"},  // m after an hour is the minute
        {"Hh:Nn", "09:07"},
        {"DD/MM/YYYY", "05/03/2019"},
        {"dd/mm/yyyy hh\"h\"nn", "05/03/2019 09h07"},
        {"yyyy-mm-dd_hh\"h\"nn", "2019-03-05_09h07"},
        {"ddd", "mar."},
        {"q", "1"},
        {"y", "64"},
        {"h:n:s", "9:7:3"},
        {"ddddd", "05/03/2019"},
        {"dddddd", "mardi 5 mars 2019"},
        {"Long Date", "mardi 5 mars 2019"},
        {"Short Date", "05/03/2019"},
        {"Short Time", "09:07"},
        {"Long Time", "09:07:03"},
        {"General Date", "05/03/2019 09:07:03"},
        {"\\d\\u d", "du 5"},
        {"w", "3"},
    };
    for (const auto& c : cases) EXPECT_EQ(Format(t, QString::fromUtf8(c.code)), QString::fromUtf8(c.out)) << c.code;

    // The marker anywhere in the code switches the hour to twelve-hour counting, even though hh
    // comes before it: 21 becomes 09, and on the next line hour 0 becomes 12.
    EXPECT_EQ(Format(QDateTime(QDate(2019, 3, 5), QTime(21, 7)), "hh:nn AM/PM"), QStringLiteral("09:07 PM"));
    EXPECT_EQ(Format(QDateTime(QDate(2019, 3, 5), QTime(0, 7)), "h:nn a/p"), QStringLiteral("12:07 a"));
    EXPECT_EQ(Format(QDate(2019, 10, 3), "dd mmmm yyyy"), QStringLiteral("03 octobre 2019"));
    EXPECT_EQ(Format(QDate(2019, 10, 3), ""), QStringLiteral("03/10/2019"));
    EXPECT_EQ(Format(QVariant(QDate(2019, 10, 3)), "d mmmm yyyy"), QStringLiteral("3 octobre 2019"));
}

TEST(CompatFormat, FrenchMonthAndDayNames) {
    const char* full[] = {"janvier", "février", "mars",      "avril",   "mai",      "juin",
                          "juillet", "août",    "septembre", "octobre", "novembre", "décembre"};
    // The short names mars, mai, juin and août are written whole and take no full stop, so the
    // abbreviation cannot be had by cutting the name and adding one.
    const char* abbrev[] = {"janv.", "févr.", "mars", "avr.", "mai", "juin",
                            "juil.", "août",  "sept.", "oct.", "nov.", "déc."};
    for (int m = 1; m <= 12; ++m) {
        const QDate d(2019, m, 1);
        EXPECT_EQ(Format(d, "mmmm"), QString::fromUtf8(full[m - 1]));
        EXPECT_EQ(Format(d, "mmm"), QString::fromUtf8(abbrev[m - 1]));
        EXPECT_EQ(MonthName(m), QString::fromUtf8(full[m - 1]));
        EXPECT_EQ(MonthName(m, true), QString::fromUtf8(abbrev[m - 1]));
    }
    // 2019-03-04 is a Monday.
    const char* days[] = {"lundi", "mardi", "mercredi", "jeudi", "vendredi", "samedi", "dimanche"};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(Format(QDate(2019, 3, 4 + i), "dddd"), QString::fromUtf8(days[i]));
    EXPECT_EQ(WeekdayName(1), QStringLiteral("dimanche"));
    // The number is a position in the week that starts on the given day: 1 is dimanche by default
    // and lundi with vbMonday.
    EXPECT_EQ(WeekdayName(1, true, vbMonday), QStringLiteral("lun."));
    EXPECT_EQ(qvtest::ErrorOf([] { MonthName(13); }), 5);
}

TEST(CompatFormat, NumbersWithDateCodesAreDateSerials) {
    // The whole part counts days from 30/12/1899 and the fraction is the part of the day, so .5 is
    // noon.
    EXPECT_EQ(Format(43529.5, "dd/mm/yyyy hh:nn"), QStringLiteral("05/03/2019 12:00"));
    EXPECT_EQ(FromDateSerial(0), QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
    EXPECT_DOUBLE_EQ(ToDateSerial(QDateTime(QDate(2019, 3, 5), QTime(18, 0))), 43529.75);
    // For negative serials the fraction still runs forward from midnight: -1.25 is one day back,
    // then a quarter of a day on, 29/12 at 06:00. Plain addition would give 28/12 at 18:00.
    EXPECT_EQ(FromDateSerial(-1.25), QDateTime(QDate(1899, 12, 29), QTime(6, 0)));
}

// A date exists from 01/01/100 to 31/12/9999: a number outside that range is
// no date and overflows, however large (no 64-bit day count is ever made of it).
TEST(CompatFormat, NumbersOutsideTheDateRangeOverflow) {
    // 2958466 is the day after 31/12/9999 and -657435 the day before 01/01/100, the nearest whole
    // numbers that fail. Infinity and NaN must be caught by the same check.
    const double outside[] = {4.1971e+107, -4.1971e+107, 1e19, 2958466.0, -657435.0,
                              std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()};
    for (double v : outside) {
        EXPECT_EQ(qvtest::ErrorOf([&] { Format(v, QStringLiteral("c")); }), 6) << v;
        EXPECT_EQ(qvtest::ErrorOf([&] { FromDateSerial(v); }), 6) << v;
    }
    {
        // The point makes the text readable as a number, which is what leads it to the range
        // check; text that is no number would come back as it is.
        Separator dot(QStringLiteral("."));
        EXPECT_EQ(qvtest::ErrorOf([] { Format(QStringLiteral("4.1971e+107"), QStringLiteral("dd/mm/yyyy")); }), 6);
    }
    EXPECT_EQ(qvtest::ErrorOf([] { Format(Single(3e38f), QStringLiteral("c")); }), 6);
    // The last moment and the first day still are dates.
    EXPECT_EQ(Format(2958465.9999, "dd/mm/yyyy hh:nn:ss"), QStringLiteral("31/12/9999 23:59:51"));
    // The whole part, -657434, is the first valid day and the half adds twelve hours to it,
    // although the serial as a number lies below that day.
    EXPECT_EQ(FromDateSerial(-657434.5), QDateTime(QDate(100, 1, 1), QTime(12, 0)));
}

// ---- Week numbers ------------------------------------------------------------------

TEST(CompatDates, DefaultWeekStartsSundayWithFirstJanuary) {
    // Week 1 holds 1 January however short it is, and the next begins on Sunday. In 2000 that day
    // was a Saturday, so week 1 lasted one day; week 2 began on day 2, and day 366, a Sunday,
    // opened week 54.
    const struct {
        QDate d;
        int week;
    } cases[] = {
        {QDate(2019, 1, 1), 1},   {QDate(2019, 1, 5), 1},   {QDate(2019, 1, 6), 2},  {QDate(2019, 12, 31), 53},
        {QDate(2017, 1, 1), 1},   {QDate(2017, 1, 7), 1},   {QDate(2017, 1, 8), 2},  {QDate(2016, 12, 31), 53},
        {QDate(2000, 12, 31), 54}, {QDate(2019, 3, 5), 10},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DatePart("ww", c.d), c.week) << c.d.toString(Qt::ISODate).toStdString();
        // Format must count as DatePart does when neither is given a first day or a week rule.
        EXPECT_EQ(Format(c.d, "ww"), QString::number(c.week));
    }
}

TEST(CompatDates, MondayAndFirstFourDaysGiveTheIsoWeek) {
    // A week belongs to the year that holds at least four of its days, so dates near New Year can
    // carry the number of the neighbouring year: 1 January 2021, a Friday, is still in week 53.
    const struct {
        QDate d;
        int week;
    } cases[] = {
        {QDate(2019, 12, 30), 1},  // a last Monday of December is week 1
        {QDate(2018, 12, 31), 1},  {QDate(2020, 12, 31), 53}, {QDate(2021, 1, 1), 53}, {QDate(2021, 1, 4), 1},
        {QDate(2016, 1, 3), 53},   {QDate(2026, 1, 1), 1},    {QDate(2019, 3, 5), 10},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DatePart("ww", c.d, vbMonday, vbFirstFourDays), c.week) << c.d.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(Format(c.d, "ww", vbMonday, vbFirstFourDays), QString::number(c.week));
    }
    // Qt's weekNumber gives the ISO week and serves as an independent reference. The span exceeds
    // the 28-year calendar cycle, so it meets each weekday as 1 January in both common and leap
    // years. ASSERT stops at the first wrong day instead of reporting thousands.
    for (QDate d(1998, 12, 1); d < QDate(2032, 2, 1); d = d.addDays(1))
        ASSERT_EQ(DatePart("ww", d, vbMonday, vbFirstFourDays), d.weekNumber()) << d.toString(Qt::ISODate).toStdString();
    // The workstation's settings are the French ones.
    EXPECT_EQ(DatePart("ww", QDate(2019, 12, 30), vbUseSystemDayOfWeek, vbUseSystem), 1);
}

TEST(CompatDates, OtherWeekRulesAndParts) {
    // Weeks cut by New Year do not count as first, so 1 January 2019 falls in the last week of
    // 2018. Numbering starts afresh on Sunday 6 January.
    EXPECT_EQ(DatePart("ww", QDate(2019, 1, 1), vbSunday, vbFirstFullWeek), 52);
    EXPECT_EQ(DatePart("ww", QDate(2019, 1, 6), vbSunday, vbFirstFullWeek), 1);
    EXPECT_EQ(Weekday(QDate(2019, 3, 5)), 3);
    EXPECT_EQ(Weekday(QDate(2019, 3, 5), vbMonday), 2);
    const QDateTime t(QDate(2019, 8, 15), QTime(13, 45, 30));
    // 15 August 2019 is a Thursday, hence w is 5 from Sunday, and y is 212 + 15 = 227. "WW" shows
    // that the interval name ignores case.
    const struct {
        const char* interval;
        int out;
    } cases[] = {{"yyyy", 2019}, {"q", 3},  {"m", 8},  {"y", 227}, {"d", 15},
                 {"w", 5},       {"h", 13}, {"n", 45}, {"s", 30}, {"WW", 33}};
    for (const auto& c : cases) EXPECT_EQ(DatePart(c.interval, t), c.out) << c.interval;
    EXPECT_EQ(qvtest::ErrorOf([&] { DatePart("x", t); }), 5);
    // An unknown first day is a bad argument, error 5, and is not wrapped into the range of
    // weekdays.
    EXPECT_EQ(qvtest::ErrorOf([] { Weekday(QDate(2019, 3, 5), 9); }), 5);
}

// ---- Character tables --------------------------------------------------------------

TEST(CompatCodec, Windows1252) {
    EXPECT_EQ(Codec::ToAnsi(QStringLiteral("é")), QByteArray("\xE9"));
    EXPECT_EQ(Codec::ToAnsi(QStringLiteral("€")), QByteArray("\x80"));
    EXPECT_EQ(Codec::ToAnsi(QStringLiteral("Œuvre à Noël")), QByteArray("\x8Cuvre \xE0 No\xEBl"));
    EXPECT_EQ(Codec::ToAnsi(QStringLiteral("Ж✓")), QByteArray("??"));
    // The literal is split before "b" because b is a hexadecimal digit and would otherwise be
    // taken into the \x80 escape.
    EXPECT_EQ(Codec::ToAnsi(QString::fromUtf8("a\xF0\x9F\x98\x80" "b")), QByteArray("a?b"));  // one ? for a pair
    EXPECT_EQ(Codec::FromAnsi(QByteArray("\xE9\x80\x9C\xA0")), QStringLiteral("é€œ\u00A0"));
    EXPECT_EQ(Codec::AnsiCode(QChar(0x20AC)), 128);
    // -1 means the table has no byte for the character; it cannot be mistaken for a code, since
    // those run from 0 to 255.
    EXPECT_EQ(Codec::AnsiCode(QChar(0x0416)), -1);

    QByteArray all;
    for (int b = 0; b < 256; ++b) all += char(b);
    // Windows-1252 leaves five byte values unassigned. They too must decode to distinct characters
    // that encode back, or the round trip would lose them.
    EXPECT_EQ(Codec::ToAnsi(Codec::FromAnsi(all)), all);
}

TEST(CompatCodec, Ibm437) {
    EXPECT_EQ(Codec::ToOem(QStringLiteral("é")), QByteArray("\x82"));
    EXPECT_EQ(Codec::ToOem(QStringLiteral("É")), QByteArray("\x90"));
    EXPECT_EQ(Codec::ToOem(QStringLiteral("│ß")), QByteArray("\xB3\xE1"));
    EXPECT_EQ(Codec::ToOem(QStringLiteral("€")), QByteArray("?"));
    EXPECT_EQ(Codec::FromOem(QByteArray("\x82\x85\x87")), QStringLiteral("éàç"));
    QByteArray high;
    // The loop starts at 0x20, so the round trip makes no claim about the control bytes below it.
    for (int b = 0x20; b < 256; ++b) high += char(b);
    EXPECT_EQ(Codec::ToOem(Codec::FromOem(high)), high);
}

TEST(CompatCodec, AscAndChr) {
    EXPECT_EQ(Asc(QStringLiteral("é")), 233);
    // Asc looks at the first character alone and gives its Windows-1252 byte, 128 for the euro
    // sign, not its Unicode value 0x20AC.
    EXPECT_EQ(Asc(QStringLiteral("€uro")), 128);
    EXPECT_EQ(Asc(QStringLiteral("A")), 65);
    EXPECT_EQ(Chr(128), QStringLiteral("€"));
    EXPECT_EQ(Chr(13), QStringLiteral("\r"));
    // An empty text has no first character to give a code for, so it raises error 5 rather than
    // returning 0.
    EXPECT_EQ(qvtest::ErrorOf([] { Asc(QString()); }), 5);
    EXPECT_EQ(qvtest::ErrorOf([] { Chr(256); }), 5);
}

TEST(CompatColour, LongValues) {
    // Red is in the lowest byte and blue in the third, the reverse of the usual RRGGBB: 0x00C080
    // has red 0x80, green 0xC0 and blue 0. Swapping the ends would still pass for greys, hence the
    // pure red and blue.
    EXPECT_EQ(ColorFromLong(255), QColor(255, 0, 0));
    EXPECT_EQ(ColorFromLong(0xFF0000), QColor(0, 0, 255));
    EXPECT_EQ(ColorFromLong(0x00C080), QColor(0x80, 0xC0, 0));
    EXPECT_EQ(LongFromColor(QColor(0, 0, 255)), 16711680);
    EXPECT_EQ(LongFromColor(ColorFromLong(12345678)), 12345678);
    // A system colour constant must also give a usable colour; its shade is left open here.
    EXPECT_TRUE(ColorFromLong(SysColorButtonFace).isValid());
}
