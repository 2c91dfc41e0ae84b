/*
 * Exercises ClsStringBuilder, which holds a text in a buffer with spare room: length() counts the
 * characters in use, Capacity() those reserved. The tests take the buffer through growth, edits,
 * searches, shrinking and clearing, and compare toString() with the expected text so that spare
 * room showing up as content is noticed. Positions start at 0 for Insert and Remove but at 1 for
 * Find. Failures are KvError exceptions, checked by number.
 */
#include "ErrorOf.h"
#include "base/KvError.h"
#include "base/StringBuilder.h"

#include <QList>
#include <gtest/gtest.h>

namespace {

// Filled through Append, so a short text here already holds one default chunk; the capacity of
// 8192 expected after a Remove comes from this.
ClsStringBuilder withContent(const QString& text) {
    ClsStringBuilder b;
    b.Append(text);
    return b;
}

}  // namespace

TEST(StringBuilder, NewBuilderIsEmptyWithDefaultChunk) {
    ClsStringBuilder b;
    EXPECT_EQ(b.length(), 0);
    // Nothing is reserved until the first text arrives, although the chunk size is already set.
    EXPECT_EQ(b.Capacity(), 0);
    EXPECT_EQ(b.ChunkSize(), 8192);
    EXPECT_EQ(b.toString(), QString());
}

// Growth is by whole chunks from the capacity held, never by doubling.
TEST(StringBuilder, AppendGrowsByWholeChunks) {
    struct Case {
        qint32 chunk;
        QList<int> appends;  // lengths appended in turn
        qint32 capacity;
    };
    // 10000 characters need two chunks of 8192, hence 16384. 8192 fits one chunk exactly, and one
    // character more opens a second. With a chunk of 100, 50 + 50 fills the first and the last 1
    // brings the capacity to 200.
    const Case cases[] = {
        {8192, {3}, 8192},
        {8192, {10000}, 16384},
        {8192, {8192}, 8192},
        {8192, {8192, 1}, 16384},
        {100, {250}, 300},
        {100, {50, 50, 1}, 200},
        {1, {7}, 7},
    };
    for (const Case& c : cases) {
        ClsStringBuilder b;
        b.ChunkSize(c.chunk);
        QString expected;
        for (int n : c.appends) {
            // The letter depends on the length so far, so pieces swapped or overwritten show up:
            // for 50, 50, 1 they are a, y (50 % 26 = 24) and w (100 % 26 = 22).
            const QString piece(n, QChar(char16_t(u'a' + expected.size() % 26)));
            b.Append(piece);
            expected += piece;
        }
        EXPECT_EQ(b.Capacity(), c.capacity) << c.chunk << " " << c.appends.size();
        EXPECT_EQ(b.length(), expected.size());
        EXPECT_EQ(b.toString(), expected);
    }
}

TEST(StringBuilder, AppendVariants) {
    ClsStringBuilder b;
    b.Append(QString());
    EXPECT_EQ(b.Capacity(), 0) << "the empty text must not reserve a chunk";
    b.AppendNL(QStringLiteral("x"));
    EXPECT_EQ(b.toString(), QStringLiteral("x\r\n"));
    EXPECT_EQ(b.length(), 3);
    b.AppendByVal(QStringLiteral("é"));
    EXPECT_EQ(b.toString(), QStringLiteral("x\r\né"));
}

TEST(StringBuilder, InsertAndRemove) {
    struct Case {
        qint32 index;
        QString expected;
    };
    // Index 3 equals the length and is still valid: it inserts at the end.
    for (const Case& c : {Case{0, "xabc"}, Case{1, "axbc"}, Case{3, "abcx"}}) {
        ClsStringBuilder b = withContent("abc");
        b.Insert(c.index, QStringLiteral("x"));
        EXPECT_EQ(b.toString(), c.expected);
        EXPECT_EQ(b.length(), 4);
    }
    ClsStringBuilder b = withContent("abc");
    b.InsertByVal(1, QStringLiteral("XYZ"));
    EXPECT_EQ(b.toString(), QStringLiteral("aXYZbc"));

    ClsStringBuilder r = withContent("abc");
    r.Remove(1, 1);
    EXPECT_EQ(r.toString(), QStringLiteral("ac"));
    EXPECT_EQ(r.Capacity(), 8192) << "removing keeps the capacity";
    r.Remove(0, 2);
    EXPECT_EQ(r.toString(), QString());
}

// Out of range leaves the content as it was.
TEST(StringBuilder, OutOfRangeIndexesFail) {
    // With three characters, Insert accepts 0 to 3, so 4 is the first index refused. Remove(2, 2)
    // starts inside the text but runs past its end; Remove(4, 0) fails on its index even though it
    // would take nothing away.
    const std::function<void(ClsStringBuilder&)> calls[] = {
        [](ClsStringBuilder& b) { b.Insert(4, QStringLiteral("x")); },
        [](ClsStringBuilder& b) { b.Insert(-1, QStringLiteral("x")); },
        [](ClsStringBuilder& b) { b.Remove(2, 2); },
        [](ClsStringBuilder& b) { b.Remove(4, 0); },
        [](ClsStringBuilder& b) { b.Remove(-1, 1); },
        [](ClsStringBuilder& b) { b.Remove(1, -1); },
    };
    for (const auto& call : calls) {
        ClsStringBuilder b = withContent("abc");
        try {
            call(b);
            ADD_FAILURE() << "no failure";
        } catch (const KorvaneFunctions::KvError& e) {
            EXPECT_EQ(e.number(), KorvaneFunctions::Err::OutOfRange);
            EXPECT_EQ(e.description(), QStringLiteral("L'indice n'appartient pas à la sélection"));
        }
        EXPECT_EQ(b.toString(), QStringLiteral("abc"));
    }
}

TEST(StringBuilder, Find) {
    struct Case {
        QString text;
        qint32 start;
        Qt::CaseSensitivity comparison;
        qint32 expected;
    };
    // The result counts from 1, and 0 means no match. A start below 1 acts as 1, as 0 and -5 show.
    // The start position itself is searched: "bc" is found from 2, while "a" from 2 is missed.
    const Case cases[] = {
        {"c", 1, Qt::CaseSensitive, 3},
        {"C", 1, Qt::CaseInsensitive, 3},
        {"C", 1, Qt::CaseSensitive, 0},
        {"a", 0, Qt::CaseSensitive, 1},
        {"a", -5, Qt::CaseSensitive, 1},
        {"a", 2, Qt::CaseSensitive, 0},
        {"bc", 2, Qt::CaseSensitive, 2},
        {"c ", 1, Qt::CaseSensitive, 0},  // the spare room after the content is no match
        {"x", 1, Qt::CaseSensitive, 0},
    };
    const ClsStringBuilder b = withContent("abc");
    for (const Case& c : cases) EXPECT_EQ(b.Find(c.text, c.start, c.comparison), c.expected) << c.text.toStdString() << c.start;
}

TEST(StringBuilder, HeapMinimizeGivesBackWholeChunks) {
    ClsStringBuilder b;
    b.TheString(QString(32768, 'z'));
    EXPECT_EQ(b.Capacity(), 32768);
    // 32768 - 32668 leaves 100 characters in four chunks; HeapMinimize then gives back the three
    // that are no longer needed.
    b.Remove(100, 32668);
    b.HeapMinimize();
    EXPECT_EQ(b.length(), 100);
    EXPECT_EQ(b.Capacity(), 8192);
    EXPECT_EQ(b.toString(), QString(100, 'z'));
    // Appending after the shrink must continue right behind character 100.
    b.Append(QStringLiteral("y"));
    EXPECT_EQ(b.toString(), QString(100, 'z') + "y");
}

TEST(StringBuilder, TheStringAndClear) {
    ClsStringBuilder b = withContent("abc");
    b.TheString(QStringLiteral("12345"));
    EXPECT_EQ(b.toString(), QStringLiteral("12345"));
    EXPECT_EQ(b.Capacity(), 8192);
    b.TheString(QString(9000, 'q'));
    EXPECT_EQ(b.Capacity(), 16384);
    b.TheString(QStringLiteral("ab"));
    EXPECT_EQ(b.Capacity(), 16384) << "a larger capacity stays";
    EXPECT_EQ(b.toString(), QStringLiteral("ab"));
    // An empty text releases the buffer, whereas the shorter text before it kept the capacity.
    b.TheString(QString());
    EXPECT_EQ(b.Capacity(), 0);
    EXPECT_EQ(b.length(), 0);

    b.ChunkSize(10);
    b.Append(QStringLiteral("abc"));
    b.Clear();
    EXPECT_EQ(b.Capacity(), 0);
    EXPECT_EQ(b.toString(), QString());
    EXPECT_EQ(b.ChunkSize(), 10) << "Clear keeps the chunk size";
}

TEST(StringBuilder, ChunkSizeLimits) {
    ClsStringBuilder b;
    EXPECT_EQ(qvtest::ErrorOf([&] { b.ChunkSize(0); }), KorvaneFunctions::Err::InvalidCall);
    EXPECT_EQ(qvtest::ErrorOf([&] { b.ChunkSize(-4); }), KorvaneFunctions::Err::InvalidCall);
    // Sizes are kept in bytes, two per character, in 32 bits.
    EXPECT_EQ(qvtest::ErrorOf([&] { b.ChunkSize(0x40000000); }), KorvaneFunctions::Err::Overflow);
    // A refused size leaves the previous one in force.
    EXPECT_EQ(b.ChunkSize(), 8192);
    // The largest size accepted: 0x3FFFFFFF characters take 0x7FFFFFFE bytes, which still fits a
    // signed 32-bit number, while 0x40000000 would take 0x80000000. ErrorOf gives 0 when nothing
    // is thrown.
    EXPECT_EQ(qvtest::ErrorOf([&] { b.ChunkSize(0x3FFFFFFF); }), 0);
}
