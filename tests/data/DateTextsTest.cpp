// Stored date texts and SQL literals: pure conversions, no database.
#include "ScopedState.h"
#include "data/DateTexts.h"
#include "base/AppState.h"
#include "base/Compat.h"
#include "base/KvError.h"

#include <gtest/gtest.h>

#include <ctime>

using namespace KorvaneData;

namespace {

// Runs the conversions between stored date texts, QDateTime and SQL literals against tables of
// inputs and expected results. A stored text is a run of digits from the year down to the seconds;
// it may stop early, and the parts left out take their lowest value, so 201910 reads as 1 October
// 2019 at midnight. Expected moments are built in local time by one helper whose time defaults to
// midnight. The tests are independent of each other, but two of them change process-wide state,
// the time zone and the error trapping flag, and put it back before they end.
QDateTime dt(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) { return QDateTime(QDate(y, mo, d), QTime(h, mi, s)); }

// One row drives both StrToDate and IsStrDate: an invalid expected moment means that the value
// must be rejected by the second and replaced by a default in the first.
struct ReadCase {
    QVariant value;
    QDateTime expected;  // invalid: no date
};

// Every length the stored texts take, and the texts that must read as no date
// (wrong length, impossible calendar parts, non-digits, NULL).
const ReadCase kReadCases[] = {
    {QStringLiteral("2019"), dt(2019, 1, 1)},
    {QStringLiteral("201910"), dt(2019, 10, 1)},
    {QStringLiteral("20191003"), dt(2019, 10, 3)},
    {QStringLiteral("2019100314"), dt(2019, 10, 3, 14)},
    {QStringLiteral("201910031405"), dt(2019, 10, 3, 14, 5)},
    {QStringLiteral("20191003140509"), dt(2019, 10, 3, 14, 5, 9)},
    {QVariant(20191003), dt(2019, 10, 3)},
    {QVariant(20191003.0), dt(2019, 10, 3)},
    {QVariant(qlonglong(201910031405)), dt(2019, 10, 3, 14, 5)},
    {QStringLiteral("20200229"), dt(2020, 2, 29)},
    {QString(), {}},
    {QStringLiteral("201910031"), {}},
    {QStringLiteral("20191340"), {}},
    {QStringLiteral("20190229"), {}},
    {QStringLiteral("201910032400"), {}},
    {QStringLiteral("201910031460"), {}},
    {QStringLiteral("2019-10-03"), {}},
    {QStringLiteral("2019 1"), {}},
    {QStringLiteral("20191003140509000"), {}},
    {QStringLiteral("0000"), {}},
    {QVariant(), {}},
    {QVariant(QMetaType(QMetaType::QString)), {}},
};

}  // namespace

TEST(DateTexts, StrToDateReadsEveryStoredLength) {
    for (const ReadCase& c : kReadCases) {
        SCOPED_TRACE(c.value.toString().toStdString());
        // A value that is no date comes back from StrToDate as 1 January 2000, not as an invalid
        // QDateTime. Since that is also a real date, only IsStrDate tells the two apart.
        const QDateTime expected = c.expected.isValid() ? c.expected : dt(2000, 1, 1);
        EXPECT_EQ(StrToDate(c.value), expected);
        EXPECT_EQ(IsStrDate(c.value), c.expected.isValid());
        if (!c.expected.isValid()) {
            EXPECT_EQ(StrToFormat(c.value, QStringLiteral("dd/mm/yyyy")), QString());
        }
    }
}

TEST(DateTexts, DateToStrCutsThePattern) {
    const QDateTime d = dt(2019, 10, 3, 9, 5, 42);
    const struct {
        // Number of leading characters wanted. The full text stops at the minutes, so 14 gives the
        // same 12 digits as 12 does, and the 42 seconds of the sample are never written.
        quint8 n;
        const char* expected;
    } cases[] = {{12, "201910030905"}, {8, "20191003"}, {10, "2019100309"}, {6, "201910"}, {4, "2019"}, {14, "201910030905"}};
    for (const auto& c : cases) EXPECT_EQ(DateToStr(d, c.n), QString::fromLatin1(c.expected)) << int(c.n);
    EXPECT_EQ(DateToStr(d), QStringLiteral("201910030905"));
    // What DateToStr writes, StrToDate reads back.
    EXPECT_EQ(StrToDate(DateToStr(d)), dt(2019, 10, 3, 9, 5));
}

TEST(DateTexts, StrToFormatPatterns) {
    const QString stored = QStringLiteral("201910030905");
    const struct {
        const char* pattern;
        const char* expected;
    } cases[] = {
        {"dd/mm/yyyy", "03/10/2019"},
        {"dd/mm/yyyy Hh:Nn", "03/10/2019 09:05"},
        {"dd/mm/yy", "03/10/19"},
        {"dd/mm/yy Hh:Nn", "03/10/19 09:05"},
        {"dd mmmm yyyy", "03 octobre 2019"},
        {"d mmmm yyyy", "3 octobre 2019"},
        {"HH:NN", "09:05"},
        {"[d-m]", "[3-10]"},
    };
    // The expected texts go through fromUtf8 because month names can carry accents; the patterns
    // are plain ASCII.
    for (const auto& c : cases)
        EXPECT_EQ(StrToFormat(stored, QString::fromLatin1(c.pattern)), QString::fromUtf8(c.expected)) << c.pattern;
    EXPECT_EQ(StrToFormat(QStringLiteral("20190815"), QStringLiteral("d mmmm yyyy")), QStringLiteral("15 août 2019"));
    EXPECT_EQ(StrToFormat(QStringLiteral("20191201"), QStringLiteral("mmmm")), QStringLiteral("décembre"));
}

// The patterns written directly give what the general format gives: every
// hour, the years' ends, the shorter stored forms, the early years and a
// stored date that is no date.
TEST(DateTexts, DirectPatternsAsTheGeneralFormat) {
    QStringList stored{QStringLiteral("20191003"), QStringLiteral("2019100317"), QStringLiteral("20191003235959"), QStringLiteral("01000101"),
                       QStringLiteral("999912312359"), QStringLiteral("099912312359"), QStringLiteral("100001010000"),
                       QStringLiteral("010012310101")};
    // Adds 4 days x 24 hours x 4 minute values, 384 texts of 14 digits. For day 20091005, hour 9
    // and minute 10 the text is 20091005091009, the seconds repeating the hour.
    for (const char* day : {"19991231", "20000101", "20240229", "20091005"})
        for (int h = 0; h < 24; ++h)
            for (int n : {0, 9, 10, 59})
                stored << QString::fromLatin1(day) + QStringLiteral("%1%2%3").arg(h, 2, 10, QLatin1Char('0')).arg(n, 2, 10, QLatin1Char('0')).arg(h % 60, 2, 10, QLatin1Char('0'));
    for (const QString& s : stored)
        for (const char* pattern : {"dd/mm/yyyy Hh:Nn", "dd/mm/yyyy", "dd/mm/yy Hh:Nn"}) {
            const QDateTime d = StrToDate(s);
            // The general format gets the same calendar fields rebuilt in UTC, which has no clock
            // changes, so the workstation's zone cannot shift or invalidate the reference value.
            EXPECT_EQ(StrToFormat(s, QString::fromLatin1(pattern)),
                      KorvaneFunctions::Format(QDateTime(d.date(), d.time(), Qt::UTC), QString::fromLatin1(pattern)))
                << qPrintable(s) << " " << pattern;
        }
    // A day that does not exist is not written as if it did.
    for (const char* s : {"202402300000", "202413011200"})
        EXPECT_EQ(StrToFormat(QString::fromLatin1(s), QStringLiteral("dd/mm/yy Hh:Nn")),
                  KorvaneFunctions::Format(QDateTime(), QStringLiteral("dd/mm/yy Hh:Nn")))
            << s;
}

// A stored moment is shown as written, whatever the workstation's clock
// does with it: the half hour skipped when summer time starts is a real
// batch's time, not "no date".
TEST(DateTexts, StrToFormatShowsAnHourTheClocksSkip) {
    // The value alone cannot tell an unset variable from an empty one, so whether it was set is
    // kept as well.
    const QByteArray was = qgetenv("TZ");
    const bool had = qEnvironmentVariableIsSet("TZ");
    // A POSIX rule: one hour ahead of UTC, with summer time from the last Sunday of March at 02:00
    // to the last Sunday of October at 03:00. On 29 March 2026 the clocks go from 02:00 to 03:00,
    // so 02:30 does not exist.
    qputenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
    // Makes the C library read the changed variable again.
    tzset();
    EXPECT_EQ(StrToFormat(QStringLiteral("202603290230"), QStringLiteral("dd/mm/yyyy Hh:Nn")), QStringLiteral("29/03/2026 02:30"));
    // The opposite case: on this night 02:30 happens twice, and the text must still come out
    // unchanged.
    EXPECT_EQ(StrToFormat(QStringLiteral("202610250230"), QStringLiteral("dd/mm/yyyy Hh:Nn")), QStringLiteral("25/10/2026 02:30"));
    EXPECT_TRUE(IsStrDate(QStringLiteral("202603290230")));
    if (had) qputenv("TZ", was);
    else qunsetenv("TZ");
    tzset();
}

TEST(DateTexts, SQLEscPerDialect) {
    // Every dialect doubles the quote, but only MySQL also doubles the backslash, which it reads
    // as an escape character inside a literal. The result has no surrounding quotes. A null
    // QString gives an empty text, unlike the invalid QVariant that must throw in the last test.
    const struct {
        QVariant value;
        const char* mysql;
        const char* others;
    } cases[] = {
        {QStringLiteral("l'orge"), "l''orge", "l''orge"},
        {QStringLiteral("C:\\data"), "C:\\\\data", "C:\\data"},
        {QStringLiteral("\\'"), "\\\\''", "\\''"},
        {QVariant(12), "12", "12"},
        {QStringLiteral("50% blé"), "50% blé", "50% blé"},
        {QString(), "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SQLEsc(c.value, KorvaneData::DialectFor(KorvaneData::DbKind::MySQL)), QString::fromUtf8(c.mysql));
        EXPECT_EQ(SQLEsc(c.value, KorvaneData::DialectFor(KorvaneData::DbKind::SQLite)), QString::fromUtf8(c.others));
        EXPECT_EQ(SQLEsc(c.value, KorvaneData::DialectFor(KorvaneData::DbKind::PostgreSQL)), QString::fromUtf8(c.others));
    }
}

TEST(DateTexts, SQLDecWritesAPoint) {
    for (const QString& sep : {QStringLiteral(","), QStringLiteral(".")}) {
        qvtest::ScopedSeparator scoped(sep);
        EXPECT_EQ(SQLDec(12.5), QStringLiteral("12.5"));
        EXPECT_EQ(SQLDec(3), QStringLiteral("3"));
        EXPECT_EQ(SQLDec(-0.25), QStringLiteral("-0.25"));
        // A comma typed in a text is read as the decimal mark under both separators.
        EXPECT_EQ(SQLDec(QStringLiteral("12,5")), QStringLiteral("12.5"));
        EXPECT_EQ(SQLDec(1e-7), QStringLiteral("1E-07"));
    }
}

// A NULL cannot be written as an SQL literal: the procedures fail rather than
// write an empty text in its place.
TEST(DateTexts, NullLiteralsFail) {
    const bool saved = KorvaneFunctions::TrapErrors;
    // With trapping off, the error has to leave the function as a KvError for EXPECT_THROW to see
    // it.
    KorvaneFunctions::TrapErrors = false;
    EXPECT_THROW(SQLEsc(QVariant(), KorvaneData::DialectFor(KorvaneData::DbKind::MySQL)), KorvaneFunctions::KvError);
    EXPECT_THROW(SQLDec(QVariant()), KorvaneFunctions::KvError);
    // EXPECT_THROW records a failure and carries on, so the flag is put back even when a check
    // fails.
    KorvaneFunctions::TrapErrors = saved;
}
