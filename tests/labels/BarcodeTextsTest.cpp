// The EAN-13 check used by the raw-material card, the formula editors and the
// feed label: 13 ASCII digits whose last one is the check digit, nothing else.
#include "labels/BarcodeTexts.h"

#include <QDate>
#include <gtest/gtest.h>
#include <vector>

namespace {

using Labels::CalcCleEAN;
using Labels::CodeEAN13;
using Labels::CodeGS128;
using Labels::TexteGS128;
using Labels::VerifEAN13;

struct EanCase {
    const char16_t* code;
    bool valid;
};

TEST(VerifEAN13, AcceptsOnlyThirteenDigitsWithTheirCheckDigit) {
    const EanCase cases[] = {
        {u"3760120004254", true},    // prefix 376012, formula 42, quantity code 5
        {u"4006381333931", true},
        {u"0000000000000", true},
        {u"3760120004255", false},   // wrong check digit
        {u"3760120004250", false},
        {u"376012000425", false},    // 12 digits
        {u"37601200042540", false},  // 14 digits
        {u"376012000425A", false},   // a letter
        {u"37601200042 4", false},   // a blank
        {u" 760120004254", false},
        {u"+760120004254", false},   // a sign
        {u"3760120.04254", false},   // a separator
        {u"376012000425\u0664", false},  // a digit of another script
        {u"", false},
    };
    for (const EanCase& c : cases)
        EXPECT_EQ(VerifEAN13(QString::fromUtf16(c.code)), c.valid) << QString::fromUtf16(c.code).toStdString();
}

TEST(CalcCleEAN, WeighsFromTheRight) {
    EXPECT_EQ(CalcCleEAN("376012000425"), "4");
    EXPECT_EQ(CalcCleEAN("400638133393"), "1");
    // The GTIN-14 of a valid code ends with the code's own check digit.
    EXPECT_EQ(CalcCleEAN("0376012000425"), "4");
    EXPECT_EQ(CalcCleEAN("000000000000"), "0");
    EXPECT_EQ(CalcCleEAN(""), "");
    EXPECT_EQ(CalcCleEAN("37601200042A"), "");
    // Every body whose check digit it computes passes VerifEAN13, and no other digit does.
    const QString body = "590123412345";
    for (int d = 0; d <= 9; ++d)
        EXPECT_EQ(VerifEAN13(body + QString::number(d)), QString::number(d) == CalcCleEAN(body)) << d;
}

// The character codes of a font string.
std::vector<int> codes(const QString& s) {
    std::vector<int> out;
    for (QChar c : s) out.push_back(c.unicode());
    return out;
}

// The label's three texts for one product: readable GS1 text, Code 128 font
// string, EAN-13 font string.
TEST(BarcodeTexts, LabelVectors) {
    const QString code = "3760120004254";
    const QDate date(2025, 3, 15);
    struct Case {
        const char* what;
        QString code;
        qint32 poids;
        QString lot;
        const char* texte;
    } cases[] = {
        {"all four", code, 25, "L123", "(01)03760120004254(15)250315(3100)000025(10)L123"},
        {"no weight", code, 0, "L123", "(01)03760120004254(15)250315(10)L123"},
        {"no batch", code, 25, "", "(01)03760120004254(15)250315(3100)000025"},
        {"weight beyond six digits", code, 1234567, "", "(01)03760120004254(15)250315(3100)234567"},
        {"no code", "", 25, "7", "(15)250315(3100)000025(10)7"},
    };
    for (const Case& c : cases) EXPECT_EQ(TexteGS128(c.code, c.poids, date, c.lot), c.texte) << c.what;

    EXPECT_EQ(codes(CodeGS128(code, 25, date, "L123")),
              std::vector<int>({210, 33, 35, 108, 33, 52, 32, 74, 86, 47, 57, 35, 47, 63, 32, 32, 32, 57, 42, 205, 76, 49, 50, 51, 83, 211}));
    // A batch of digits of even length stays in set C; an odd one switches to
    // set B for its last digit; a comma switches at its pair.
    const QString pairs = CodeGS128(code, 25, date, "1234");
    EXPECT_FALSE(pairs.contains(QChar(205)));
    EXPECT_EQ(pairs.size(), 1 + 18 + 2 + 2);  // start, the 36 digits before the batch, "1234", check and stop
    const QString odd = CodeGS128(code, 25, date, "12345");
    EXPECT_EQ(odd.indexOf(QChar(205)), odd.size() - 4);
    EXPECT_EQ(odd.mid(odd.size() - 3, 1), "5");
    const QString comma = CodeGS128(code, 25, date, "12,5");
    EXPECT_TRUE(comma.endsWith(QString(QChar(205)) + ",5" + comma.at(comma.size() - 2) + QChar(211)));

    EXPECT_EQ(CodeEAN13(code), "3HGKLMA*aaecfe+");
    EXPECT_EQ(CodeEAN13("3760120004255"), "");
    EXPECT_EQ(CodeEAN13(""), "");
}

// The left half of an EAN-13 symbol follows the parity pattern of its first
// digit: the ten patterns of the standard (digit 1 is "B" in set A, "L" in set B).
TEST(CodeEAN13, TenParityPatterns) {
    const char* patterns[10] = {"BBBBBB", "BBLBLL", "BBLLBL", "BBLLLB", "BLBBLL", "BLLBBL", "BLLLBB", "BLBLBL", "BLBLLB", "BLLBLB"};
    for (int d = 0; d <= 9; ++d) {
        const QString body = QString::number(d) + "11111111111";
        const QString font = CodeEAN13(body + CalcCleEAN(body));
        ASSERT_EQ(font.size(), 15) << d;
        EXPECT_EQ(font.mid(1, 6), patterns[d]) << d;
        EXPECT_EQ(font.left(1), QString::number(d));
        EXPECT_EQ(font.mid(7, 1), "*");
        EXPECT_EQ(font.right(1), "+");
    }
}

}  // namespace
