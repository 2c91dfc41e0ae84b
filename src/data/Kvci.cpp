#include "data/Kvci.h"

// Built as the extension, the engine is reached through the table SQLite
// hands to the entry point; built into the program, directly.
#ifdef QV_KVCI_EXTENSION
#include <sqlite3ext.h>
SQLITE_EXTENSION_INIT1
#else
#include <sqlite3.h>
#endif

#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace KorvaneData::kvci {

namespace {

bool isAscii(std::string_view s) {
    for (unsigned char c : s)
        if (c >= 0x80) return false;
    return true;
}

// ASCII letters to lower case; other bytes unchanged (ASCII folds to itself
// under the full folding, and bytes from 0x80 never go through this table).
constexpr auto kAsciiFold = [] {
    std::array<unsigned char, 256> t{};
    for (int c = 0; c < 256; ++c) t[size_t(c)] = (c >= 'A' && c <= 'Z') ? (unsigned char)(c - 'A' + 'a') : (unsigned char)c;
    return t;
}();

// MySQL's collations ignore trailing blanks ("PAD SPACE").
void trimBlanks(std::string_view& s) {
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
}
void trimBlanks(std::u16string& s) {
    while (!s.empty() && s.back() == u' ') s.pop_back();
}

// Runs an ICU call that writes into a buffer, growing the buffer once when
// it asks for more; `ok` tells whether ICU succeeded.
template <class Call>
std::u16string icuWrite(int32_t hint, bool& ok, Call call) {
    std::u16string out(size_t(hint), u'\0');
    UErrorCode e = U_ZERO_ERROR;
    int32_t n = call(out.data(), int32_t(out.size()), &e);
    if (e == U_BUFFER_OVERFLOW_ERROR) {
        out.assign(size_t(n), u'\0');
        e = U_ZERO_ERROR;
        n = call(out.data(), int32_t(out.size()), &e);
    }
    ok = U_SUCCESS(e);
    out.resize(ok ? size_t(n) : 0);
    return out;
}

// Invalid UTF-8 reads as U+FFFD, as the program's own text conversion does.
std::u16string utf16(std::string_view s) {
    bool ok = false;
    return icuWrite(int32_t(s.size()), ok, [&](UChar* d, int32_t cap, UErrorCode* e) {
        int32_t n = 0;
        u_strFromUTF8WithSub(d, cap, &n, s.data(), int32_t(s.size()), 0xFFFD, nullptr, e);
        return n;
    });
}

// Canonical decomposition, non-spacing marks (accents) dropped, full case
// folding. Folded texts are ordered by their UTF-16 code units: the order of
// the indexes already in the files.
std::u16string fold(const std::u16string& text) {
    UErrorCode e = U_ZERO_ERROR;
    const UNormalizer2* nfd = unorm2_getNFDInstance(&e);
    if (U_FAILURE(e)) return text;
    bool ok = false;
    const std::u16string d = icuWrite(int32_t(text.size()) + 8, ok, [&](UChar* out, int32_t cap, UErrorCode* err) {
        return unorm2_normalize(nfd, text.data(), int32_t(text.size()), out, cap, err);
    });
    if (!ok) return text;
    std::u16string bare;
    bare.reserve(d.size());
    for (int32_t i = 0, n = int32_t(d.size()); i < n;) {
        const int32_t start = i;
        UChar32 c;
        U16_NEXT(d.data(), i, n, c);
        if (u_charType(c) != U_NON_SPACING_MARK) bare.append(d, size_t(start), size_t(i - start));
    }
    const std::u16string folded = icuWrite(int32_t(bare.size()) + 8, ok, [&](UChar* out, int32_t cap, UErrorCode* err) {
        return u_strFoldCase(out, cap, bare.data(), int32_t(bare.size()), U_FOLD_CASE_DEFAULT, err);
    });
    return ok ? folded : bare;
}

// The folded forms of the code points of one and two bytes in UTF-8 (below
// U+0800), each folded on its own: the folding takes a code point at a time,
// so a text of them folds to the concatenation. A code point whose
// decomposition keeps a reorderable mark is left out (the whole text is then
// folded by ICU).
struct SmallFold {
    std::array<char16_t, 4> units{};
    unsigned char size = 0;
    bool usable = false;
};

const std::array<SmallFold, 0x800>& smallFolds() {
    static const std::array<SmallFold, 0x800> table = [] {
        std::array<SmallFold, 0x800> t{};
        UErrorCode e = U_ZERO_ERROR;
        const UNormalizer2* nfd = unorm2_getNFDInstance(&e);
        for (char16_t c = 0; c < 0x800; ++c) {
            SmallFold& f = t[c];
            if (U_FAILURE(e)) continue;
            UChar decomposed[16];
            UErrorCode de = U_ZERO_ERROR;
            const int32_t n = unorm2_normalize(nfd, &c, 1, decomposed, 16, &de);
            bool reorders = U_FAILURE(de);
            for (int32_t i = 0; i < n && !reorders;) {
                UChar32 d;
                U16_NEXT(decomposed, i, n, d);
                reorders = u_getCombiningClass(d) != 0 && u_charType(d) != U_NON_SPACING_MARK;
            }
            const std::u16string folded = fold(std::u16string(1, c));
            if (reorders || folded.size() > f.units.size()) continue;
            std::copy(folded.begin(), folded.end(), f.units.begin());
            f.size = static_cast<unsigned char>(folded.size());
            f.usable = true;
        }
        return t;
    }();
    return table;
}

// Folds a text made of code points below U+0800 into `out`, blanks at its end
// dropped; false when the text has others, invalid bytes, or does not fit.
template <size_t N>
bool foldSmall(std::string_view s, std::array<char16_t, N>& out, size_t& size) {
    const auto& table = smallFolds();
    size = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const unsigned char b = static_cast<unsigned char>(s[i]);
        char16_t c = b;
        if (b >= 0x80) {
            if (b < 0xC2 || b > 0xDF || i + 1 >= s.size()) return false;
            const unsigned char t = static_cast<unsigned char>(s[i + 1]);
            if ((t & 0xC0) != 0x80) return false;
            c = char16_t(((b & 0x1F) << 6) | (t & 0x3F));
            ++i;
        }
        const SmallFold& f = table[c];
        if (!f.usable || size + f.size > N) return false;
        for (unsigned char k = 0; k < f.size; ++k) out[size++] = f.units[k];
    }
    while (size > 0 && out[size - 1] == u' ') --size;
    return true;
}

std::u32string codePoints(const std::u16string& s) {
    std::u32string out;
    out.reserve(s.size());
    for (int32_t i = 0, n = int32_t(s.size()); i < n;) {
        UChar32 c;
        U16_NEXT(s.data(), i, n, c);
        out += char32_t(c);
    }
    return out;
}

// The folded code points of a text; ASCII through the table.
std::u32string foldedPoints(std::string_view s) {
    if (!isAscii(s)) return codePoints(fold(utf16(s)));
    std::u32string out;
    out.reserve(s.size());
    for (unsigned char c : s) out += char32_t(kAsciiFold[c]);
    return out;
}

// Pattern token: a literal (folded) character, "%" or "_".
struct Token {
    enum Kind { Char, Any, One } kind;
    char32_t ch;
};

std::vector<Token> tokens(std::string_view pattern, char32_t escape) {
    const std::u32string p = codePoints(utf16(pattern));
    std::vector<Token> out;
    out.reserve(p.size());
    for (size_t i = 0; i < p.size(); ++i) {
        char32_t c = p[i];
        bool literal = false;
        if (escape != 0 && c == escape && i + 1 < p.size()) {
            c = p[++i];
            literal = true;
        }
        if (!literal && c == U'%') {
            out.push_back({Token::Any, 0});
        } else if (!literal && c == U'_') {
            out.push_back({Token::One, 0});
        } else if (c < 0x80) {
            out.push_back({Token::Char, char32_t(kAsciiFold[c])});
        } else {
            std::u16string one;
            if (U_IS_BMP(c)) {
                one += char16_t(c);
            } else {
                one += char16_t(U16_LEAD(c));
                one += char16_t(U16_TRAIL(c));
            }
            for (char32_t f : codePoints(fold(one))) out.push_back({Token::Char, f});
        }
    }
    return out;
}

// Iterative wildcard match with back-tracking to the last "%".
bool match(const std::vector<Token>& p, const std::u32string& s) {
    size_t pi = 0, si = 0, starS = 0;
    bool star = false;
    size_t starP = 0;
    while (si < s.size()) {
        if (pi < p.size() && (p[pi].kind == Token::One || (p[pi].kind == Token::Char && p[pi].ch == s[si]))) {
            ++pi;
            ++si;
        } else if (pi < p.size() && p[pi].kind == Token::Any) {
            star = true;
            starP = pi++;
            starS = si;
        } else if (star) {
            pi = starP + 1;
            si = ++starS;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi].kind == Token::Any) ++pi;
    return pi == p.size();
}

std::string_view textOf(sqlite3_value* v) {
    const char* t = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return t ? std::string_view(t, size_t(sqlite3_value_bytes(v))) : std::string_view();
}

int collation(void*, int n1, const void* p1, int n2, const void* p2) {
    return Compare({static_cast<const char*>(p1), size_t(n1)}, {static_cast<const char*>(p2), size_t(n2)});
}

// like(pattern, text [, escape]), as SQLite calls it for "text LIKE pattern".
void likeFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    char32_t escape = U'\\';
    if (argc == 3) {
        const std::u32string e = codePoints(utf16(textOf(argv[2])));
        if (e.size() != 1) {
            sqlite3_result_error(ctx, "ESCAPE expression must be a single character", -1);
            return;
        }
        escape = e[0];
    }
    const std::string_view pattern = textOf(argv[0]);
    const std::string_view text = textOf(argv[1]);
    sqlite3_result_int(ctx, Like(pattern, text, escape) ? 1 : 0);
}

}  // namespace

int CompareFolded(std::string_view a, std::string_view b) {
    std::u16string fa = fold(utf16(a)), fb = fold(utf16(b));
    trimBlanks(fa);
    trimBlanks(fb);
    const int r = fa.compare(fb);
    return r == 0 ? 0 : (r < 0 ? -1 : 1);
}

// The folding works one code point at a time and leaves ASCII as ASCII, so
// an equal ASCII prefix folds to an equal prefix: only what follows it needs
// ICU. A byte-trimmed text that ends in ASCII keeps every ASCII letter it
// has; one that ends in something else may fold away to blanks.
int Compare(std::string_view a, std::string_view b) {
    // The same bytes fold the same (a sort meets the same name again and again).
    if (a == b) return 0;
    trimBlanks(a);
    trimBlanks(b);
    const size_t n = std::min(a.size(), b.size());
    size_t i = 0;
    for (; i < n; ++i) {
        const unsigned char c1 = static_cast<unsigned char>(a[i]), c2 = static_cast<unsigned char>(b[i]);
        if ((c1 | c2) >= 0x80) break;
        if (c1 == c2) continue;
        const unsigned char f1 = kAsciiFold[c1], f2 = kAsciiFold[c2];
        if (f1 == f2) continue;
        // A blank decides only when something after it survives the folding.
        if (c1 == ' ' && static_cast<unsigned char>(a.back()) >= 0x80) break;
        if (c2 == ' ' && static_cast<unsigned char>(b.back()) >= 0x80) break;
        return f1 < f2 ? -1 : 1;
    }
    if (i == n) {
        if (a.size() == b.size()) return 0;
        const std::string_view& longer = a.size() > b.size() ? a : b;
        if (static_cast<unsigned char>(longer.back()) < 0x80) return a.size() > b.size() ? 1 : -1;
    }
    // Latin, Greek, Cyrillic... through the table, without ICU or the heap.
    std::array<char16_t, 256> fa, fb;
    size_t na = 0, nb = 0;
    if (foldSmall(a.substr(i), fa, na) && foldSmall(b.substr(i), fb, nb)) {
        const int r = std::u16string_view(fa.data(), na).compare(std::u16string_view(fb.data(), nb));
        return r == 0 ? 0 : (r < 0 ? -1 : 1);
    }
    return CompareFolded(a.substr(i), b.substr(i));
}

bool Like(std::string_view pattern, std::string_view text, char32_t escape) {
    return match(tokens(pattern, escape), foldedPoints(text));
}

int Register(sqlite3* db) {
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    int rc = sqlite3_create_collation(db, "KVCI", SQLITE_UTF8, nullptr, collation);
    if (rc == SQLITE_OK) rc = sqlite3_create_function(db, "like", 2, flags, nullptr, likeFunction, nullptr, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_create_function(db, "like", 3, flags, nullptr, likeFunction, nullptr, nullptr);
    return rc;
}

}  // namespace KorvaneData::kvci

#ifdef QV_KVCI_EXTENSION
// The entry point SQLite derives from the file name kvci.so.
extern "C" __attribute__((visibility("default"))) int sqlite3_kvci_init(sqlite3* db, char**,
                                                                       const sqlite3_api_routines* api) {
    SQLITE_EXTENSION_INIT2(api);
    return KorvaneData::kvci::Register(db);
}
#endif
