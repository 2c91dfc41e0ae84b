/*
 * A single left-to-right pass cuts the statement into tokens that are views into it, with no check
 * of its grammar. Is compares words whatever their case, and the depth tells what stands inside a
 * bracket from what surrounds it. Blanks give no token, and a quote left open runs to the end of
 * the text.
 */
#include "data/SqlTokens.h"

namespace KorvaneData::sql {

bool Is(const Token& t, const char* word) {
    return t.kind == Token::Word && t.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

QList<Token> Tokens(QStringView sql) {
    QList<Token> out;
    int depth = 0;
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = sql[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == QLatin1Char('\'')) {
            qsizetype j = i + 1;
            while (j < n) {
                // A backslash or a doubled quote is stepped over as a pair: 'it''s ?' stays one
                // token, and its ? never becomes a Mark.
                if (sql[j] == QLatin1Char('\\')) j += 2;
                else if (sql[j] == QLatin1Char('\'') && j + 1 < n && sql[j + 1] == QLatin1Char('\'')) j += 2;
                else if (sql[j] == QLatin1Char('\'')) break;
                else ++j;
            }
            out.append({Token::Other, sql.mid(i, 1), depth});
            i = j + 1;
        } else if (c == QLatin1Char('"') || c == QLatin1Char('`')) {
            qsizetype j = i + 1;
            while (j < n && sql[j] != c) ++j;
            // The quotes are dropped, so a quoted name compares like a bare one.
            out.append({Token::Word, sql.mid(i + 1, j - i - 1), depth});
            i = j + 1;
        } else if (c.isLetter() || c == QLatin1Char('_')) {
            qsizetype j = i + 1;
            while (j < n && (sql[j].isLetterOrNumber() || sql[j] == QLatin1Char('_') || sql[j] == QLatin1Char('.') || sql[j] == QLatin1Char('$'))) ++j;
            QStringView w = sql.mid(i, j - i);
            const qsizetype dot = w.lastIndexOf(QLatin1Char('.'));
            if (dot >= 0) w = w.mid(dot + 1);  // a table's or alias's prefix
            out.append({Token::Word, w, depth});
            i = j;
        } else {
            Token::Kind k = Token::Other;
            if (c == QLatin1Char('?')) k = Token::Mark;
            else if (c == QLatin1Char(',')) k = Token::Comma;
            else if (c == QLatin1Char('(')) k = Token::Open;
            else if (c == QLatin1Char(')')) k = Token::Close;
            else if (c == QLatin1Char('=')) k = Token::Equals;
            // Lowered before the append and raised after it, so both brackets carry the outer
            // depth: in "IN (?)" they have 0 and the mark has 1.
            if (k == Token::Close) --depth;
            out.append({k, sql.mid(i, 1), depth});
            if (k == Token::Open) ++depth;
            ++i;
        }
    }
    return out;
}

}  // namespace KorvaneData::sql
