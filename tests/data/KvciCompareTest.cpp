// The collation's quick comparison, which folds only from the first byte
// beyond ASCII, against the comparison that folds both texts whole.
#include "data/Kvci.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using KorvaneData::kvci::Compare;
using KorvaneData::kvci::CompareFolded;

namespace {

int sign(int v) { return (v > 0) - (v < 0); }

// Pairs where a byte-by-byte shortcut goes wrong: blanks that fold away to
// trailing ones, marks after an equal ASCII prefix, letters that fold to
// ASCII, bytes that are not UTF-8.
TEST(KvciCompareTest, TrickyPairs) {
    const struct {
        const char* a;
        const char* b;
        int order;
    } pairs[] = {
        {"", "", 0},
        {"", "   ", 0},
        {"a", "", 1},
        {"ble", "BLE", 0},
        {"orge", "orges", -1},
        {"orge ", "orge", 0},
        {"BLÉ", "ble", 0},
        {"ble", "blé tendre", -1},
        {"blé", "ble\xcc\x81", 0},          // precomposed against e + combining acute
        {"ab \xcc\x81", "ab", 0},           // a blank followed by a mark only: trailing
        {"ab \xcc\x81", "ab\t", -1},        // ... so "ab" against "ab\t"
        {"ab ", "ab\t", -1},
        {"ab x", "ab\t", 1},                // a blank that stays
        {"ab", "ab\xcc\x81", 0},            // the longer one folds down to the shorter
        {"ab", "ab\xcc\x81x", -1},
        {"strasse", "STRAßE", 0},
        {"straße", "strasse", 0},
        {"æther", "aether", 1},             // æ is no ligature of a and e for the folding
        {"Œuf", "oeuf", 1},
        {"\xe2\x84\xaa" "g", "kg", 0},      // the Kelvin sign folds to k
        {"ſ", "s", 0},                      // long s
        {"ﬁn", "FIN", 0},
        {"abc\x80", "abc\xef\xbf\xbd", 0},  // an invalid byte reads as U+FFFD
        {"abc\xc3", "abc", 1},              // a cut sequence too
        {"Zoé", "zoe", 0},
        {"zoé", "zoéa", -1},
        {"A_B", "a-b", 1},
        {"[x", "Zx", -1},                   // compared folded: "[" before "z", though after "Z"
        {"`", "a", -1},
    };
    for (const auto& p : pairs) {
        SCOPED_TRACE(std::string(p.a) + " / " + p.b);
        EXPECT_EQ(sign(CompareFolded(p.a, p.b)), p.order);
        EXPECT_EQ(sign(Compare(p.a, p.b)), p.order);
        EXPECT_EQ(sign(Compare(p.b, p.a)), -p.order);
    }
}

// Random texts built from pieces that share prefixes, so most pairs run the
// quick scan a while before they differ or leave ASCII, then fold through
// the table of short characters or through ICU.
TEST(KvciCompareTest, SameOrderAsWholeFoldingOnARandomCorpus) {
    const std::vector<std::string> pieces = {
        "a", "A", "b", "E", "e", "z", "Z", " ", "  ", "\t", "_", "[", "`", "1", "é", "É", "e\xcc\x81", "\xcc\x81",
        "ß", "ss", "æ", "Œ", "œ", "ﬁ", "\xe2\x84\xaa", "ſ", "\x80", "\xc3", "\xef\xbf\xbd", "Å", "ÿ", "\xf0\x9f\x8c\xbe",
        "ñ", "Ç", "ı", "İ", "ς", "Σ", "Ω", "Д", "д", "ǅ", "ŉ", "\xd6\x91", "\xc0\xa0", "\xdf"};
    std::mt19937 random(20240611);
    auto text = [&](int maxPieces) {
        std::string s;
        const int n = int(random() % unsigned(maxPieces + 1));
        for (int i = 0; i < n; ++i) s += pieces[random() % pieces.size()];
        return s;
    };
    for (int i = 0; i < 20000; ++i) {
        const std::string prefix = text(4);
        const std::string a = prefix + text(3), b = prefix + text(3);
        const int expected = sign(CompareFolded(a, b));
        ASSERT_EQ(sign(Compare(a, b)), expected) << '"' << a << "\" / \"" << b << '"';
        ASSERT_EQ(sign(Compare(b, a)), -expected) << '"' << b << "\" / \"" << a << '"';
    }
}

}  // namespace
