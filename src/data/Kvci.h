#pragma once
// The text comparison of the embedded database: the collation "KVCI" (case and
// accents ignored, trailing blanks too, as MySQL's latin1_swedish_ci) and a
// LIKE with the same folding and MySQL's "\" escape. One source for the
// program and for the SQLite extension shipped beside it (kvci.so), so that
// the sqlite3 shell and database browsers can read and check the file.
// Plain C++ and ICU: the extension must load into programs that carry no Qt.
#include <string_view>

struct sqlite3;

namespace KorvaneData::kvci {

// <0, 0 or >0 as the collation orders two UTF-8 texts.
int Compare(std::string_view a, std::string_view b);
// The same order, both texts folded whole: the definition Compare keeps to.
int CompareFolded(std::string_view a, std::string_view b);

// Yes when the UTF-8 text matches the LIKE pattern; `escape` makes the
// character after it literal (0: no escape character).
bool Like(std::string_view pattern, std::string_view text, char32_t escape);

// Registers the collation and like() with two and three arguments on a
// connection; SQLITE_OK or the engine's failure code.
int Register(sqlite3* db);

}  // namespace KorvaneData::kvci
