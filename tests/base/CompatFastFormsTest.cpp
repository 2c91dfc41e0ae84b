// The text forms lists and files write by the hundred thousand (numbers in
// their general form, Windows-1252 bytes, numbers read from the drivers'
// values) held to what the plain forms give, over tables of values.
#include "ScopedState.h"
#include "base/AppState.h"
#include "base/Compat.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

using namespace KorvaneFunctions;

namespace {

using Separator = qvtest::ScopedSeparator;

// VB's general form spelt out: the shortest exact scientific form with the
// given significant digits, read back as digits and an exponent.
template <typename F>
QString plainGeneralForm(F value, int significant) {
    if (value == 0 || !std::isfinite(value)) return QStringLiteral("0");
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific, significant - 1);
    const std::string s(buf, res.ptr);
    const std::size_t ePos = s.find('e');
    std::string digits;
    for (std::size_t k = 0; k < ePos; ++k)
        if (s[k] != '.') digits += s[k];
    while (!digits.empty() && digits.back() == '0') digits.pop_back();
    const int point = std::stoi(s.substr(ePos + 1)) + 1;
    const int e = point - 1;
    const QString dec = DecimalSeparator.isEmpty() ? QStringLiteral(",") : DecimalSeparator.left(1);
    QString out = value < 0 ? QStringLiteral("-") : QString();
    const QString all = QString::fromStdString(digits);
    if (e >= -5 && e < significant) {
        if (point <= 0) return out + QStringLiteral("0") + dec + QString(-point, QLatin1Char('0')) + all;
        out += all.left(point).leftJustified(point, QLatin1Char('0'));
        if (all.size() > point) out += dec + all.mid(point);
        return out;
    }
    out += all.left(1);
    if (all.size() > 1) out += dec + all.mid(1);
    return out + QStringLiteral("E") + (e < 0 ? QStringLiteral("-") : QStringLiteral("+")) +
           QString::number(std::abs(e)).rightJustified(2, QLatin1Char('0'));
}

// Edges of the general form: zero, the sign, rounding up through nines, the
// switch to the exponent form on both sides, the widest exponents, halves,
// many decimals, percentages rounded to two decimals.
template <typename F>
QList<F> edgeValues() {
    QList<F> v{F(0),       F(-0.0),   F(1),         F(-1),        F(0.5),       F(0.05),     F(0.1),       F(0.2) + F(0.1),
               F(1) / 3,   F(2) / 3,  F(-2) / 3,    F(9.9999999), F(99.99995),  F(0.99999999), F(1e-5),    F(1e-6),
               F(1.5e-6),  F(9.5e-6), F(123456.7),  F(1234567),   F(12345678),  F(1e7),      F(1e15),      F(1e16),
               F(-1e16),   F(2.5),    F(-2.5),      F(1234567.5), F(0.125),     F(33.335),   F(12.345),    F(-0.00012),
               F(1e30),    F(1e-30),  F(100),       F(1000000),   F(0.0001234), F(98.76),    F(-98.765),   F(4.35)};
    v << std::numeric_limits<F>::max() << std::numeric_limits<F>::lowest() << std::numeric_limits<F>::min()
      << std::numeric_limits<F>::denorm_min() << std::numeric_limits<F>::epsilon();
    if constexpr (sizeof(F) == 8) v << F(1e100) << F(1e-100) << F(1e300) << F(123456789012345.0) << F(1234567890123456.0);
    // Percentages of a batch as the raw-material trace writes them.
    for (int c = -1000; c <= 10000; c += 7) v << F(std::round(double(c) / 100 * 100) / 100) << F(c) / 100;
    return v;
}

}  // namespace

TEST(CompatFastForms, GeneralFormOfDoublesAndSinglesAsSpeltOut) {
    for (const char* separator : {",", "."}) {
        Separator sep(QString::fromLatin1(separator));
        for (double d : edgeValues<double>()) EXPECT_EQ(CStr(d), plainGeneralForm(d, 15)) << d;
        for (Single f : edgeValues<Single>()) EXPECT_EQ(CStr(f), plainGeneralForm(f, 7)) << f;
        // And any bit pattern.
        std::mt19937_64 rng(42);
        for (int i = 0; i < 20000; ++i) {
            const quint64 bits = rng();
            double d;
            std::memcpy(&d, &bits, sizeof d);
            float f;
            const quint32 fbits = quint32(bits >> 11);
            std::memcpy(&f, &fbits, sizeof f);
            if (std::isfinite(d)) {
                ASSERT_EQ(CStr(d), plainGeneralForm(d, 15)) << d;
            }
            if (std::isfinite(f)) {
                ASSERT_EQ(CStr(Single(f)), plainGeneralForm(f, 7)) << f;
            }
        }
    }
}

TEST(CompatFastForms, GeneralFormsWrittenOut) {
    Separator sep(QStringLiteral(","));
    EXPECT_EQ(CStr(std::numeric_limits<double>::max()), QStringLiteral("1,79769313486232E+308"));
    EXPECT_EQ(CStr(std::numeric_limits<double>::denorm_min()), QStringLiteral("4,94065645841247E-324"));
    EXPECT_EQ(CStr(-1e-100), QStringLiteral("-1E-100"));
    EXPECT_EQ(CStr(Single(9.9999999)), QStringLiteral("10"));
    EXPECT_EQ(CStr(Single(-0.0001234)), QStringLiteral("-0,0001234"));
    EXPECT_EQ(CStr(Single(12.35)), QStringLiteral("12,35"));
    EXPECT_EQ(CStr(Single(3.4e38)), QStringLiteral("3,4E+38"));
}

// Every ASCII character written by the short way gives the table's byte,
// on its own and beside text that goes through the table.
TEST(CompatFastForms, AnsiAndOemBytesOfAsciiAsTheTables) {
    for (auto encode : {&Codec::ToAnsi, &Codec::ToOem}) {
        QString ascii;
        QByteArray viaTable;
        for (char16_t c = 0; c < 0x80; ++c) {
            ascii += QChar(c);
            // "é" sends the whole text through the table, byte by byte.
            const QByteArray one = encode(QString(QChar(c)) + QStringLiteral("é"));
            ASSERT_EQ(one.size(), 2);
            viaTable += one.at(0);
        }
        EXPECT_EQ(encode(ascii), viaTable);
    }
    EXPECT_EQ(Codec::ToAnsi(QStringLiteral("Blé;12,5\r\n")), QByteArray("Bl\xE9;12,5\r\n"));
    EXPECT_EQ(Codec::ToAnsi(QStringLiteral("Date fab;N° fab")), QByteArray("Date fab;N\xB0 fab"));
    EXPECT_EQ(Codec::ToAnsi(QStringLiteral("€ œ ✓")), QByteArray("\x80 \x9C ?"));
    EXPECT_EQ(Codec::ToAnsi(QString::fromUtf8("a\xF0\x9F\x98\x80" "b")), QByteArray("a?b"));
    EXPECT_EQ(Codec::ToAnsi(QStringLiteral("Entrée de la matière première ")), QByteArray("Entr\xE9" "e de la mati\xE8re premi\xE8re "));
    EXPECT_EQ(Codec::ToAnsi(QStringLiteral("1;2;3\r\n")), QByteArray("1;2;3\r\n"));
    EXPECT_EQ(Codec::ToAnsi(QString()), QByteArray());
    EXPECT_EQ(Codec::ToOem(QStringLiteral("Blé")), QByteArray("Bl\x82"));
}

// The numbers of the drivers' values read in place give what the general
// conversion gives, each type and its edges.
TEST(CompatFastForms, NumbersOfEveryDriverType) {
    const QList<QVariant> values{QVariant(0),
                                 QVariant(-7),
                                 QVariant(std::numeric_limits<int>::max()),
                                 QVariant(std::numeric_limits<int>::min()),
                                 QVariant(uint(4000000000u)),
                                 QVariant(qlonglong(-9000000000)),
                                 QVariant(qlonglong(123456789012345)),
                                 QVariant(qulonglong(18000000000000000000ull)),
                                 QVariant(2.5),
                                 QVariant(-1234.5678),
                                 QVariant(1e300),
                                 QVariant(1.0f / 3),
                                 QVariant(-2.5f)};
    for (const QVariant& v : values) {
        EXPECT_EQ(CDbl(v), v.toDouble()) << qPrintable(v.toString());
        if (std::fabs(v.toDouble()) < 1e30) {
            EXPECT_EQ(CSng(v), Single(v.toDouble())) << qPrintable(v.toString());
        }
    }
    EXPECT_EQ(CLng(QVariant(qlonglong(120534))), 120534);
    EXPECT_EQ(CLng(QVariant(2.5)), 2);
    EXPECT_EQ(CLng(QVariant(-3.5f)), -4);
    EXPECT_EQ(CLng(QVariant(uint(7))), 7);
    EXPECT_EQ(CInt(QVariant(qlonglong(-32768))), -32768);
}
