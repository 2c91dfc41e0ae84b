#include "base/Secrets.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace KorvaneFunctions {

namespace {

// One or two characters occur inside ordinary words and numbers: a secret that
// short is masked only where it is not part of a longer word or number, so
// that the rest of the line stays readable.
constexpr qsizetype kShortSecret = 3;

struct Registry {
    QStringList secrets;         // longest first, so a secret containing another is masked whole
    QRegularExpression pattern;  // every secret, in that order
};

Registry& registry() {
    static Registry r;
    return r;
}

bool wordChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

QString alternative(const QString& secret) {
    QString p = QRegularExpression::escape(secret);
    if (secret.size() >= kShortSecret) return p;
    if (wordChar(secret.front())) p.prepend(QStringLiteral("(?<![\\p{L}\\p{N}_])"));
    if (wordChar(secret.back())) p.append(QStringLiteral("(?![\\p{L}\\p{N}_])"));
    return p;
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

}  // namespace

void RegisterSecret(const QString& secret) {
    Registry& r = registry();
    if (secret.isEmpty() || r.secrets.contains(secret)) return;
    r.secrets.append(secret);
    std::stable_sort(r.secrets.begin(), r.secrets.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    QStringList alternatives;
    for (const QString& s : r.secrets) alternatives << alternative(s);
    r.pattern = QRegularExpression(alternatives.join(QLatin1Char('|')), QRegularExpression::UseUnicodePropertiesOption);
}

QString MaskSecrets(const QString& text) {
    QString out = text;
    out.replace(passwordShapes(), QStringLiteral("\\1'********'"));
    const Registry& r = registry();
    if (r.secrets.isEmpty()) return out;
    // One pass: a mask is never searched again for a secret.
    out.replace(r.pattern, QStringLiteral("********"));
    return out;
}

}  // namespace KorvaneFunctions
