// The EAN-13 check used by the raw-material card, the formula editors and the
// feed label: 13 ASCII digits whose last one is the check digit, nothing else.
#include "labels/BarcodeTexts.h"

#include <gtest/gtest.h>

namespace {

using KorvaneAppPrint::CalcCleEAN;
using KorvaneAppPrint::VerifEAN13;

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

}  // namespace
