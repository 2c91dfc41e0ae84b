#pragma once
// The words, marks and brackets of an SQL statement, as the data layer's own
// checks read it (domains of the values bound, the row-lock checker): quoted
// texts are one token that says nothing, a word loses its table or alias
// prefix, and each token knows how deep in brackets it stands.
#include <QList>
#include <QStringView>

namespace KorvaneData::sql {

struct Token {
    enum Kind { Word, Mark, Open, Close, Comma, Equals, Other } kind;
    QStringView text;  // a view into the statement: it must outlive its tokens
    int depth;
};

QList<Token> Tokens(QStringView sql);
// The token is this word, in any case.
bool Is(const Token& t, const char* word);

}  // namespace KorvaneData::sql
