// A number a user types is read one way everywhere: what a clerk writes for
// a number is taken, anything else is no number, and a whole-number field
// never rounds a fraction to another number.
#include "base/EntryNumbers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(EntryNumbersTest, ReadsWhatAClerkWritesAndNothingElse) {
    const struct {
        const char* typed;
        std::optional<double> read;
    } cases[] = {
        {"12", 12},
        {" 12 ", 12},
        {"\t12\u00A0", 12},
        {"12,5", 12.5},
        {"12.5", 12.5},
        {",5", 0.5},
        {"5,", 5},
        {"+5", 5},
        {"-5", -5},
        {"-0", 0},
        {"1e3", 1000},
        {"1 000", 1000},
        {"1\u00A0000", 1000},
        {"1\u202F000", 1000},
        {"1\u2009000,5", 1000.5},
        {"12 345 678", 12345678},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {",", std::nullopt},
        {".", std::nullopt},
        {"-", std::nullopt},
        {"1,5,1", std::nullopt},
        {"1.000,5", std::nullopt},
        {"10 00", std::nullopt},
        {"1  000", std::nullopt},
        {"&H10", std::nullopt},
        {"0x10", std::nullopt},
        {"NaN", std::nullopt},
        {"inf", std::nullopt},
        {"1e309", std::nullopt},
        {"12kg", std::nullopt},
        {"25t abc", std::nullopt},
        {"\u0661\u0662", std::nullopt},  // Arabic-Indic figures
        {"\uFF11\uFF12", std::nullopt},  // full-width figures
        {"1\n2", std::nullopt},
    };
    for (const auto& c : cases) {
        const std::optional<double> read = KorvaneFunctions::ReadNumber(QString::fromUtf8(c.typed));
        EXPECT_EQ(read, c.read) << c.typed;
        if (read && *read == 0) {
            EXPECT_FALSE(std::signbit(*read)) << c.typed << ": no negative zero";
        }
    }
}

// "1,5" and "100,01" were stored 2 and 100 without a word.
TEST(EntryNumbersTest, AWholeNumberIsNeverRounded) {
    const struct {
        const char* typed;
        qint64 minimum;
        std::optional<qint32> whole;
    } cases[] = {
        {"12", 0, 12},
        {"12,0", 0, 12},
        {"1 000", 0, 1000},
        {"2147483647", 0, 2147483647},
        {"-5", KorvaneFunctions::AnySign, -5},
        {"-5", 0, std::nullopt},
        {"0", 1, std::nullopt},
        {"1,5", 0, std::nullopt},
        {"100,01", 0, std::nullopt},
        {"0,5", 0, std::nullopt},
        {"2147483648", 0, std::nullopt},
        {"32768", 0, 32768},
        {"1e3", 0, 1000},
        {"1e-3", 0, std::nullopt},
        {",", 0, std::nullopt},
        {"", 0, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(KorvaneFunctions::WholeEntry(QString::fromUtf8(c.typed), c.minimum), c.whole) << c.typed;
}

}  // namespace
