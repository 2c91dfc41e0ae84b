// Shared text, number and keyed-list utilities.
#include "FakeUi.h"
#include "FixedClock.h"
#include "ScopedState.h"
#include "TempEnv.h"
#include "base/AppState.h"
#include "base/KvError.h"
#include "base/Platform.h"
#include "base/SettingsStore.h"
#include "base/TextUtils.h"

#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace KorvaneFunctions;

namespace {

// A clock whose time only moves when someone sleeps; records the sleeps.
class SteppingClock : public KorvaneFunctions::Clock {
public:
    explicit SteppingClock(QDateTime start) : m_start(std::move(start)) {}
    // Date and tick counter both derive from m_ticks, so they cannot drift apart: a sleep of 10
    // moves each by 10 ms.
    QDateTime now() const override { return m_start.addMSecs(m_ticks); }
    qint64 ticks() const override { return m_ticks; }
    // Returns at once and only adds the requested time to the counter, so a pause of 30 s costs no
    // real time. No event is processed here; the request is just remembered, and once true it
    // stays true.
    void sleep(int ms, bool processEvents) const override {
        sleeps.append(ms);
        eventsAsked = eventsAsked || processEvents;
        m_ticks += ms;
    }
    // The records are mutable because sleep is const, as the method it overrides demands, and
    // still has to write them.
    mutable QList<int> sleeps;
    mutable bool eventsAsked = false;

private:
    QDateTime m_start;
    mutable qint64 m_ticks = 0;
};

using qvtest::ScopedClock;
using Separator = qvtest::ScopedSeparator;

using TextUtilsFiles = qvtest::TempEnvTest;

}  // namespace

TEST(TextUtils, Decimales) {
    {
        // Point and comma both become the separator in force. Thousands are not recognised, so
        // "1.234,5" ends up with two separators.
        Separator sep(QStringLiteral(","));
        EXPECT_EQ(Decimales(QStringLiteral("1.234,5")), QStringLiteral("1,234,5"));
        EXPECT_EQ(Decimales(QStringLiteral("12.5")), QStringLiteral("12,5"));
    }
    Separator dot(QStringLiteral("."));
    EXPECT_EQ(Decimales(QStringLiteral("12,5")), QStringLiteral("12.5"));
}

// A typed quantity as a whole number: either separator, halves to even; a
// text that is no number fails, or reads 0 where it may.
TEST(TextUtils, TypedWholeNumbers) {
    Separator sep(QStringLiteral(","));
    // 12,5 goes down to 12 and 13.5 up to 14, each to its even neighbour; 1.6 is past the half and
    // gives 2. Blanks around the number are ignored.
    const struct {
        const char* text;
        qint32 whole;
    } cases[] = {{"12", 12}, {"12,5", 12}, {"13.5", 14}, {" 7 ", 7}, {"-2,5", -2}, {"1.6", 2}};
    for (const auto& c : cases) {
        EXPECT_EQ(TypedWhole(QString::fromUtf8(c.text)), c.whole) << c.text;
        EXPECT_EQ(TypedWholeOrZero(QString::fromUtf8(c.text)), c.whole) << c.text;
    }
    // The whole text must be a number: the 12 at the start of "12 kg" does not count.
    for (const char* none : {"", "abc", "12 kg"}) {
        EXPECT_THROW(TypedWhole(QString::fromUtf8(none)), KorvaneFunctions::KvError) << none;
        EXPECT_EQ(TypedWholeOrZero(QString::fromUtf8(none)), 0) << none;
    }
}

TEST(TextUtils, TimeDate) {
    // Seconds are cut, not rounded: 09:05:59 stays 09:05.
    EXPECT_EQ(TimeDate(QDateTime(QDate(2019, 10, 3), QTime(9, 5, 59))), QStringLiteral("03/10/2019 09:05"));
    EXPECT_EQ(TimeDate(QDateTime(QDate(2020, 1, 31), QTime(23, 0))), QStringLiteral("31/01/2020 23:00"));
}

TEST(TextUtils, MidRevCountsFromTheEnd) {
    // The start counts back from the last character, which is 1, and marks where the result ends;
    // the length then reaches to the left. In "abcdef", start 3 is d, so two characters give "cd".
    // A length of -1 takes everything up to that point, and a start beyond the text gives an empty
    // result.
    const struct {
        const char* text;
        int start;
        int length;
        const char* out;
    } cases[] = {
        {"/data/Export/", 2, -1, "/data/Export"},  // a folder path without its last "/"
        {"abcdef", 1, 2, "ef"},  {"abcdef", 3, 2, "cd"}, {"abcdef", 1, -1, "abcdef"},
        {"abc", 5, -1, ""},      {"", 1, 3, ""},         {"abcdef", 2, 0, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MidRev(QString::fromUtf8(c.text), c.start, c.length), QString::fromUtf8(c.out)) << c.text;
    try {
        // Counting begins at 1, so a start of 0 is an error and not an empty result.
        MidRev(QStringLiteral("abc"), 0);
        FAIL();
    } catch (const KorvaneFunctions::KvError& e) {
        EXPECT_EQ(e.number(), KorvaneFunctions::Err::InvalidCall);
    }
}

TEST(TextUtils, TrimCRLFRemovesOnlyPairs) {
    // CR followed by LF is taken off both ends as often as it occurs; a lone CR or LF, or the two
    // in reverse order, stays. "x\r\n\n" is left whole because its last two characters are LF LF,
    // which shields the pair before them.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {{"\r\n\r\nx\r\n", "x"}, {"\rx\n", "\rx\n"},     {"\r\n", ""},        {"x\r\n\r\n", "x"},
                 {"\n\rx", "\n\rx"},     {"a\r\nb", "a\r\nb"},   {"\r\n\r\n\r\n", ""}, {"x\r\n\n", "x\r\n\n"}};
    for (const auto& c : cases) EXPECT_EQ(TrimCRLF(QString::fromUtf8(c.in)), QString::fromUtf8(c.out));
}

// Fields that hold the separator are enclosed so the columns stay in place.
TEST(TextUtils, CSVField) {
    // A quote or a line break causes enclosing just as the separator does. Quotes inside are
    // doubled, so 12" vis becomes "12"" vis".
    const struct {
        const char* in;
        const char* out;
    } cases[] = {{"plain", "plain"},           {"", ""},
                 {"Dupont; fils", "\"Dupont; fils\""},
                 {";", "\";\""},                {"12\" vis", "\"12\"\" vis\""},
                 {"ligne 1\r\nligne 2", "\"ligne 1\r\nligne 2\""}};
    for (const auto& c : cases) EXPECT_EQ(CSVField(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(TextUtils, URLEncode) {
    // The escapes are Windows-1252 bytes, not UTF-8: é is the single byte E9, € is 80 and Œ is 8C.
    // ASCII letters and digits pass as they are, while even - . _ ~ are escaped. Ж does not exist
    // in that code page and stays unescaped.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"a b%", "a%20b%25"},  {"é", "%E9"},        {"-._~", "%2D%2E%5F%7E"}, {"AZaz09", "AZaz09"},
        {"€", "%80"},          {"Ж", "Ж"},          {"\n", "%0A"},            {"100%", "100%25"},
        {"a&b=c", "a%26b%3Dc"}, {"Œ", "%8C"},       {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(URLEncode(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(TextUtils, FoldingForSearchesAndCommandWords) {
    const QString az = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    // The second argument lists the characters to keep, compared after accents are folded and
    // letters raised to upper case. The hyphen turns into a blank, which survives only if the list
    // holds one: SAINTETIENNE here, SAINT ETIENNE below.
    EXPECT_EQ(UCleanNoSpace(QStringLiteral("Saint-Étienne"), az), QStringLiteral("SAINTETIENNE"));
    EXPECT_EQ(UCleanNoSpace(QStringLiteral("Saint-Étienne"), az + QLatin1Char(' ')), QStringLiteral("SAINT ETIENNE"));
    EXPECT_EQ(UCleanNoSpace(QStringLiteral("Ça coûte 10€"), az + QStringLiteral("0123456789")),
              QStringLiteral("CACOUTE10"));
    EXPECT_EQ(UCleanNoSpace(QStringLiteral("abc"), QStringLiteral("abc")), QString());  // upper case is kept only

    // What remains is A to Z and digits, without blanks. Œ is not split into two letters but
    // dropped, so "ŒUF" gives "UF".
    const struct {
        const char* in;
        const char* out;
    } cases[] = {{"Blé tendre n°2", "BLETENDREN2"}, {"ÉLÈVE-über", "ELEVEUBER"}, {"Maïs ÎLE", "MAISILE"},
                 {"  ", ""},                        {"ŒUF", "UF"},              {"ajoutcommande", "AJOUTCOMMANDE"}};
    for (const auto& c : cases) EXPECT_EQ(NormalizeText(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(TextUtils, CleanAccentsKeepsCase) {
    // Accented lower-case letters are folded, while accented capitals keep their accent: in
    // "Étable à foin" only the à changes. The ligature Œ stays too.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {{"Étable à foin", "Étable a foin"}, {"crème brûlée", "creme brulee"}, {"Noël", "Noel"},
                 {"ÇA", "ÇA"},                       {"maïs-grain", "mais-grain"},    {"Œuf", "Œuf"}};
    for (const auto& c : cases) EXPECT_EQ(CleanAccents(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(TextUtils, ArrayAppendPutsTheValueFirst) {
    QVariantList names{QStringLiteral("Dupont"), QStringLiteral("Martin")};
    names = ArrayAppend(names, QStringLiteral("[Par commercial]"));
    // Each call puts its value in front, so the entry added last is shown first; swapping these
    // two calls would swap the entries.
    names = ArrayAppend(names, QStringLiteral("[Tous]"));
    EXPECT_EQ(names, (QVariantList{QStringLiteral("[Tous]"), QStringLiteral("[Par commercial]"),
                                   QStringLiteral("Dupont"), QStringLiteral("Martin")}));
    EXPECT_EQ(ArrayAppend(QVariantList{}, 1), QVariantList{1});

    // This goes through the QVariant form, which works on the list held inside; a QStringList is
    // accepted below as well.
    const QVariant asVariant = ArrayAppend(QVariant(QVariantList{2, 3}), QVariant(1));
    EXPECT_EQ(asVariant.toList(), (QVariantList{1, 2, 3}));
    EXPECT_EQ(ArrayAppend(QVariant(QStringList{QStringLiteral("b")}), QStringLiteral("a")).toStringList(),
              (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(ArrayAppend(QVariant(5), QStringLiteral("x")), QVariant(5));  // not a list: unchanged
}

TEST(TextUtils, ClearCollection) {
    QStringList keys{QStringLiteral("a"), QStringLiteral("b")};
    ClearCollection(keys);
    EXPECT_TRUE(keys.isEmpty());
    QList<std::pair<QString, QVariant>> keyed{{QStringLiteral("k"), 1}};
    ClearCollection(keyed);
    EXPECT_TRUE(keyed.isEmpty());
}

TEST_F(TextUtilsFiles, FileCanOpenWritesFromTheFirstByte) {
    const QString fresh = env.root() + "fresh.txt";
    EXPECT_TRUE(FileCanOpen(fresh, QStringLiteral("abc")));
    EXPECT_EQ(qvtest::TempEnv::readFile(fresh), QByteArray("abc"));

    const QString existing = env.root() + "existing.txt";
    qvtest::TempEnv::writeFile(existing, "0123456789");
    // Each of the two characters is written as one byte, E9 and 80, so they replace the digits 0
    // and 1 and the other eight stay.
    EXPECT_TRUE(FileCanOpen(existing, QStringLiteral("é€")));
    // The literal is split in two because a hex escape takes in every hex digit that follows;
    // joined, the digits 23456789 would become part of \x80.
    EXPECT_EQ(qvtest::TempEnv::readFile(existing), QByteArray("\xE9\x80" "23456789"));  // not emptied

    // A missing parent folder is not created; the call just reports false.
    EXPECT_FALSE(FileCanOpen(env.root() + "missing/folder/x.txt", QStringLiteral("abc")));
    EXPECT_FALSE(FileCanOpen(env.root(), QStringLiteral("abc")));  // a folder
}

TEST(TextUtils, PauseWaitsTheRequestedTimeWithoutSpinning) {
    // A fraction lasts until the next whole millisecond, so 2.5 waits 3. Zero, negative values and
    // NaN do not wait. 30000 is waited in full, but 40000 is not cut down to a limit: it gives no
    // wait at all.
    const struct {
        double ms;
        qint64 waited;  // fake milliseconds slept
    } cases[] = {{250, 250}, {0, 0}, {-5, 0}, {40000, 0}, {30000, 30000}, {2.5, 3},
                 {std::numeric_limits<double>::quiet_NaN(), 0}};
    for (const auto& c : cases) {
        // 59.9 s past the minute: the wait runs across the change of minute.
        auto* clock = new SteppingClock(QDateTime(QDate(2019, 3, 5), QTime(10, 0, 59, 900)));
        // Ownership passes to scoped; the raw pointer is kept to read the records and may be used
        // only while scoped lives.
        ScopedClock scoped{std::unique_ptr<KorvaneFunctions::Clock>(clock)};
        Pause(c.ms, false);
        EXPECT_EQ(clock->ticks(), c.waited) << c.ms;
        for (int slice : clock->sleeps) EXPECT_LE(slice, 10);  // short slices keep the window alive
        EXPECT_FALSE(clock->eventsAsked);
    }
    auto* clock = new SteppingClock(QDateTime::currentDateTime());
    ScopedClock scoped{std::unique_ptr<KorvaneFunctions::Clock>(clock)};
    Pause(30, true);
    EXPECT_TRUE(clock->eventsAsked);
}

TEST(TextUtils, PauseProcessesEventsOnlyWhenAsked) {
    bool fired = false;
    // A timer of 0 ms still fires only when events are processed, so it works as a probe: the
    // first pause must leave it pending and the second must deliver it.
    QTimer::singleShot(0, [&] { fired = true; });
    Pause(30, false);
    EXPECT_FALSE(fired);
    Pause(30, true);
    EXPECT_TRUE(fired);
}

// The real wait ends even when the window's events take longer than it.
TEST(TextUtils, WaitEndsWhenEventsOutlastIt) {
    // The handler blocks for 40 ms within a wait of 10, so the time left is already below zero
    // when the wait gets control back.
    QTimer::singleShot(0, [] { QThread::msleep(40); });
    QElapsedTimer t;
    t.start();
    KorvaneFunctions::Clock().sleep(10, true);
    // The bound is far above the 40 ms needed, so a slow machine does not fail the test while a
    // wait that runs on does.
    EXPECT_LT(t.elapsed(), 5000);
}

TEST_F(TextUtilsFiles, DoBeepFollowsTheBeepFrequency) {
    qvtest::ScopedFakeUi ui;
    DoBeep();  // no value stored: the system beep
    EXPECT_EQ(ui->beeps, 1);

    SaveSetting(QStringLiteral("Main"), QStringLiteral("BeepFrequency"), QStringLiteral("-1"));
    if (GetSetting(QStringLiteral("Main"), QStringLiteral("BeepFrequency")) != QStringLiteral("-1"))
        GTEST_SKIP() << "the settings store keeps no value in this build";

    // -1 is silence, 0 the system beep and 440 a tone. Text that is no number, an empty value and
    // 40000 fall back to the system beep.
    const struct {
        const char* stored;
        int beeps;
        int toneHz;  // 0: no tone
    } cases[] = {{"-1", 0, 0}, {"0", 1, 0}, {"440", 0, 440}, {"abc", 1, 0}, {"", 1, 0}, {"40000", 1, 0}};
    for (const auto& c : cases) {
        // One fake UI serves all the rows, so its records are cleared before each.
        ui->beeps = 0;
        ui->tones.clear();
        SaveSetting(QStringLiteral("Main"), QStringLiteral("BeepFrequency"), QString::fromUtf8(c.stored));
        DoBeep();
        EXPECT_EQ(ui->beeps, c.beeps) << c.stored;
        if (c.toneHz) {
            // ASSERT leaves the test here, since first() must not be called on an empty list.
            ASSERT_EQ(ui->tones.size(), 1) << c.stored;
            EXPECT_EQ(ui->tones.first(), std::make_pair(c.toneHz, 300));
        } else {
            EXPECT_TRUE(ui->tones.isEmpty()) << c.stored;
        }
    }
}
