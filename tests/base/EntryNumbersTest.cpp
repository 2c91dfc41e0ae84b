// A number a user types is read one way everywhere: what a clerk writes for
// a number is taken, anything else is no number, and a whole-number field
// never rounds a fraction to another number.
#include "base/EntryNumbers.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QVariant>

#include <bit>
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


// The shortcut for plain decimals reads exactly what the grammar reads, to the
// last bit, and leaves it everything else; a driver's decimal text reads as
// QVariant::toDouble reads it.
QStringList numberLikeTexts() {
    QStringList out = {
        "0",     "-0",    "+0",     "00012",  "12,",    ",5",     ".5",      "5.",      "-,5",     "+.5",   "1.5.",  "1,5,",
        "--1",   "+-1",   "- 1",    "1 ",     " \t1\r",  "\v1\f",  "0.1",     "0.2",     "0.3",     "2.675", "1.005", "0.000001",
        "123456789012345", "1234567890123456", "12345678901234567890", "9007199254740993", "0.1234567890123456789",
        "0.0000000000000000000001", "0.00000000000000000000001", "1.0000000000000000000000", "99999999999999.9",
        "999999999999999", "1e5", "1E5", "1 000", "1\u00A0000", "\u00A012", "12\u00A0", "\u20031", "1\u0085", "",
        " ", ",", ".", "-", "+", "1,5", "1.5", "-1.5", "NaN", "inf", "0x10", "\u0661"};
    // Figures, separators, signs and blanks in every order, and decimals of every length.
    QRandomGenerator rng(96);
    const QString alphabet = QStringLiteral("0123456789012345678900,.-+ \t");
    for (int n = 0; n < 20000; ++n) {
        QString t;
        const int length = int(rng.bounded(10));
        for (int i = 0; i < length; ++i) t += alphabet[int(rng.bounded(int(alphabet.size())))];
        out << t;
    }
    for (int n = 0; n < 20000; ++n) {
        QString whole = QString::number(rng.generate64() % Q_UINT64_C(10000000000000000));
        whole.truncate(int(rng.bounded(17)));
        QString decimals = QString::number(rng.generate64()) + QString::number(rng.generate64());
        decimals.truncate(int(rng.bounded(25)));
        out << (rng.bounded(2) ? QStringLiteral("-") : QString()) + whole + QChar(rng.bounded(2) ? u',' : u'.') + decimals;
    }
    return out;
}

TEST(EntryNumbersTest, PlainDecimalsReadAsTheGrammarAndTheDriverRead) {
    const auto same = [](std::optional<double> a, std::optional<double> b) {
        return a.has_value() == b.has_value() && (!a || std::bit_cast<quint64>(*a) == std::bit_cast<quint64>(*b));
    };
    qsizetype shortcut = 0;
    for (const QString& t : numberLikeTexts()) {
        const std::optional<double> fast = KorvaneFunctions::ReadNumber(t), grammar = KorvaneFunctions::ReadNumberByGrammar(t);
        ASSERT_TRUE(same(fast, grammar)) << qPrintable(t) << ": " << fast.value_or(-1) << " against " << grammar.value_or(-1);
        if (KorvaneFunctions::PlainDecimal(t, true)) ++shortcut;
        // A decimal column's text as a driver gives it: point, no blanks.
        if (t.contains(u',')) continue;
        const QVariant v(t);
        bool ok = false;
        const double driver = v.toDouble(&ok);
        ASSERT_EQ(std::bit_cast<quint64>(KorvaneFunctions::DoubleOf(v)), std::bit_cast<quint64>(driver)) << qPrintable(t);
    }
    // The shortcut took most of them (or the comparison proved nothing).
    EXPECT_GT(shortcut, 15000);
    EXPECT_EQ(KorvaneFunctions::PlainDecimal(u"-0,125", true), -0.125);
    EXPECT_EQ(KorvaneFunctions::PlainDecimal(u"-0,125", false), std::nullopt);  // a driver writes no comma
    EXPECT_EQ(KorvaneFunctions::DoubleOf(QVariant(2.5)), 2.5);
    EXPECT_EQ(KorvaneFunctions::DoubleOf(QVariant(7)), 7.0);
}

}  // namespace
