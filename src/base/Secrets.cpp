#include "base/Secrets.h"

#include "base/Compat.h"

#include <QHash>
#include <QSet>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace KorvaneFunctions {

namespace {

// One or two characters occur inside ordinary words and numbers: a secret that
// short is masked only where it is not part of a longer word or number, so
// that the rest of the line stays readable.
constexpr qsizetype kShortSecret = 3;

const QString kMask = QStringLiteral("********");

bool wordChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

// One text to mask: a secret in one of the forms it is written in.
struct Form {
    QString text;
    bool bounded = false;  // a short secret's: not inside a longer word or number
};

// Every form of every secret, found by plain search (no pattern is built
// from the secrets: any number and length of them is searched alike). The
// forms are kept by their first character, longest first, so that a secret
// containing another is masked whole.
struct Registry {
    QSet<QString> secrets;
    QSet<QString> forms;  // each with its bounded mark in front
    QHash<QChar, QList<Form>> byFirst;
    // The forms of secrets long enough to be told by a piece, by their first
    // and by their last kShortestCut characters.
    QHash<QString, QStringList> byHead, byTail;
};

// A server cuts a long piece of a statement or a value it quotes with "..."
// (MariaDB past 64 or 80 characters, PostgreSQL's client around 60): the
// part of a secret kept at the cut is a secret too, from this length.
constexpr qsizetype kShortestCut = 4;
constexpr qsizetype kLongestCut = 256;

Registry& registry() {
    static Registry r;
    return r;
}

QString replaced(QString text, std::initializer_list<std::pair<const char*, const char*>> pairs) {
    // One pass per character, so that an escape is never escaped again.
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        bool done = false;
        for (const auto& [from, to] : pairs)
            if (c == QLatin1Char(from[0])) {
                out += QLatin1String(to);
                done = true;
                break;
            }
        if (!done) out += c;
    }
    return out;
}

// Percent-encoded as a URL or a form carries it: UTF-8 or the workstation's
// code page (URLEncode), every sign encoded or the unreserved ones kept,
// hexadecimal digits in either case, a blank as "%20" or "+".
QStringList percentForms(const QString& secret) {
    QStringList out;
    for (const bool codePage : {false, true})
        for (const bool keepUnreserved : {false, true})
            for (const bool lower : {false, true})
                for (const bool plus : {false, true}) {
                    QString s;
                    s.reserve(secret.size() * 3);
                    for (const QChar c : secret) {
                        const char16_t u = c.unicode();
                        const bool alnum = (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9');
                        if (alnum || (keepUnreserved && (u == u'-' || u == u'.' || u == u'_' || u == u'~'))) {
                            s += c;
                            continue;
                        }
                        if (plus && u == u' ') {
                            s += QLatin1Char('+');
                            continue;
                        }
                        QByteArray bytes;
                        if (codePage) {
                            const int code = Codec::AnsiCode(c);
                            if (code < 0) {
                                s += c;
                                continue;
                            }
                            bytes = QByteArray(1, char(code));
                        } else {
                            bytes = QString(c).toUtf8();
                        }
                        for (const char b : bytes) {
                            QString hex = QString::number(uchar(b), 16).rightJustified(2, QLatin1Char('0'));
                            s += QLatin1Char('%') + (lower ? hex.toLower() : hex.toUpper());
                        }
                    }
                    out << s;
                }
    return out;
}

// Inside a JSON text: quotes and backslashes behind a backslash, control
// characters as their short escape or as "\u00xx" (Qt writes the hexadecimal
// digits in lower case, other writers in upper case).
QString jsonEscaped(const QString& secret, bool upperHex) {
    QString out;
    out.reserve(secret.size() + 8);
    for (const QChar c : secret) {
        const char16_t u = c.unicode();
        switch (u) {
        case u'"': out += QStringLiteral("\\\""); break;
        case u'\\': out += QStringLiteral("\\\\"); break;
        case u'\b': out += QStringLiteral("\\b"); break;
        case u'\f': out += QStringLiteral("\\f"); break;
        case u'\n': out += QStringLiteral("\\n"); break;
        case u'\r': out += QStringLiteral("\\r"); break;
        case u'\t': out += QStringLiteral("\\t"); break;
        default:
            if (u < 0x20) {
                const QString hex = QString::number(u, 16).rightJustified(4, QLatin1Char('0'));
                out += QStringLiteral("\\u") + (upperHex ? hex.toUpper() : hex);
            } else {
                out += c;
            }
        }
    }
    return out;
}

// A text as MariaDB's error messages render it: every control character
// but tab, line feed and carriage return as a backslash and four upper-case
// hexadecimal digits ("\0001", "\001B", "\007F").
QString serverRendered(const QString& text) {
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r') || u == 0x7F)
            out += QLatin1Char('\\') + QString::number(u, 16).toUpper().rightJustified(4, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

// The secret as the program or a peer may write it: as it is; in an SQL
// literal (quotes doubled, and backslashes too where the server reads
// escapes, or both behind a backslash); in a double-quoted text (quotes
// doubled, or behind a backslash as C writes them); in JSON; in a URL. Each
// of the written forms also as a server's error text renders it: control
// characters escaped (MariaDB), tabs as blanks (the statement's line that
// PostgreSQL's client library quotes).
QStringList formsOf(const QString& secret) {
    QStringList written{secret,
                      replaced(secret, {{"'", "''"}}),
                      replaced(secret, {{"'", "''"}, {"\\", "\\\\"}}),
                      replaced(secret, {{"'", "\\'"}, {"\"", "\\\""}, {"\\", "\\\\"}}),
                      replaced(secret, {{"'", "\\'"}, {"\\", "\\\\"}}),
                      replaced(secret, {{"\"", "\\\""}, {"\\", "\\\\"}}),
                      replaced(secret, {{"\"", "\"\""}}),
                      replaced(secret, {{"\"", "\"\""}, {"\\", "\\\\"}}),
                      jsonEscaped(secret, false),
                      jsonEscaped(secret, true)};
    QStringList forms = written;
    for (const QString& form : written) forms << serverRendered(form) << QString(form).replace(QLatin1Char('\t'), QLatin1Char(' '));
    forms << percentForms(secret);
    forms.removeDuplicates();
    return forms;
}

// A password in a statement, found by the statement's shape rather than by
// its text (a statement carries it escaped: a quote doubled or behind a
// backslash): IDENTIFIED BY '…' (WITH plugin BY/AS, BY PASSWORD '…'),
// PASSWORD('…'), PASSWORD '…' and SET PASSWORD … = '…', in every dialect.
// The literal reads backslash escapes and doubled quotes both: where the
// server reads no escapes the mask can only reach further, never stop short;
// a literal left open masks the rest of the text.
const QRegularExpression& passwordShapes() {
    static const QRegularExpression re(
        QStringLiteral("(\\bIDENTIFIED\\s+(?:WITH\\s+[\\w'\"`]+\\s+)?(?:BY|AS)\\s+(?:PASSWORD\\s+)?"
                       "|\\bPASSWORD\\s*\\(\\s*"
                       "|\\bPASSWORD\\s+"
                       "|\\bSET\\s+PASSWORD\\b[^=;]*=\\s*)"
                       "(?:[EN]|_\\w+\\s*)?"
                       "(?:'(?:[^'\\\\]|\\\\.|'')*(?:'|$)|\"(?:[^\"\\\\]|\\\\.|\"\")*(?:\"|$))"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    return re;
}

// The longest form that stands at `at`, else nullptr.
const Form* formAt(const Registry& r, const QString& text, qsizetype at) {
    const auto bucket = r.byFirst.constFind(text[at]);
    if (bucket == r.byFirst.cend()) return nullptr;
    const QStringView rest = QStringView(text).mid(at);
    for (const Form& f : *bucket) {
        if (!rest.startsWith(f.text)) continue;
        if (f.bounded) {
            const qsizetype end = at + f.text.size();
            if (wordChar(f.text.front()) && at > 0 && wordChar(text[at - 1])) continue;
            if (wordChar(f.text.back()) && end < text.size() && wordChar(text[end])) continue;
        }
        return &f;
    }
    return nullptr;
}

}  // namespace

void RegisterSecret(const QString& secret) {
    Registry& r = registry();
    if (secret.isEmpty() || r.secrets.contains(secret)) return;
    r.secrets.insert(secret);
    const bool bounded = secret.size() < kShortSecret;
    for (const QString& form : formsOf(secret)) {
        const QString mark = (bounded ? QStringLiteral("b") : QStringLiteral("w")) + form;
        if (r.forms.contains(mark)) continue;
        r.forms.insert(mark);
        QList<Form>& bucket = r.byFirst[form.front()];
        if (!bounded && form.size() > kShortestCut) {
            r.byHead[form.left(kShortestCut)] << form;
            r.byTail[form.right(kShortestCut)] << form;
        }
        const Form f{form, bounded};
        // Longest first; the first registered of one length first.
        const auto at = std::upper_bound(bucket.begin(), bucket.end(), f,
                                         [](const Form& a, const Form& b) { return a.text.size() > b.text.size(); });
        bucket.insert(at, f);
    }
}

namespace {

// The longest piece of a form that ends at `at` (the start of a form, before
// a cut) or starts there (the end of a form, after one); 0 when none.
qsizetype cutPiece(const Registry& r, const QString& text, qsizetype at, bool before) {
    const QStringView all(text);
    qsizetype best = 0;
    if (before) {
        for (qsizetype n = qMin(at, kLongestCut); n >= kShortestCut && n > best; --n) {
            const auto forms = r.byHead.constFind(all.mid(at - n, kShortestCut).toString());
            if (forms == r.byHead.cend()) continue;
            for (const QString& form : *forms)
                if (form.size() > n && all.mid(at - n, n) == QStringView(form).left(n)) {
                    best = n;
                    break;
                }
        }
    } else {
        for (qsizetype n = qMin(text.size() - at, kLongestCut); n >= kShortestCut && n > best; --n) {
            const auto forms = r.byTail.constFind(all.mid(at + n - kShortestCut, kShortestCut).toString());
            if (forms == r.byTail.cend()) continue;
            for (const QString& form : *forms)
                if (form.size() > n && all.mid(at, n) == QStringView(form).right(n)) {
                    best = n;
                    break;
                }
        }
    }
    return best;
}

QString maskCuts(const Registry& r, QString text) {
    for (const QString& dots : {QStringLiteral("..."), QStringLiteral("\u2026")}) {
        qsizetype at = 0;
        while ((at = text.indexOf(dots, at)) >= 0) {
            if (const qsizetype n = cutPiece(r, text, at, true)) {
                text.replace(at - n, n, kMask);
                at += kMask.size() - n;
            }
            at += dots.size();
            if (const qsizetype n = cutPiece(r, text, at, false)) {
                text.replace(at, n, kMask);
                at += kMask.size();
            }
        }
    }
    return text;
}

}  // namespace

QString MaskSecrets(const QString& text) {
    QString out = text;
    out.replace(passwordShapes(), QStringLiteral("\\1'") + kMask + QLatin1Char('\''));
    const Registry& r = registry();
    if (r.byFirst.isEmpty()) return out;
    // One pass, left to right: a mask is never searched again for a secret.
    QString masked;
    qsizetype copied = 0;
    for (qsizetype i = 0; i < out.size();) {
        const Form* f = formAt(r, out, i);
        if (!f) {
            ++i;
            continue;
        }
        masked += QStringView(out).mid(copied, i - copied);
        masked += kMask;
        i += f->text.size();
        copied = i;
    }
    if (copied != 0) {
        masked += QStringView(out).mid(copied);
        out = masked;
    }
    // Then what is left of a secret where a server cut its text.
    return r.byHead.isEmpty() ? out : maskCuts(r, out);
}

}  // namespace KorvaneFunctions
