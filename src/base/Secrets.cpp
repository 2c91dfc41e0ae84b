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
    const Registry& r = registry();
    if (r.secrets.isEmpty()) return text;
    // One pass: a mask is never searched again for a secret.
    QString out = text;
    out.replace(r.pattern, QStringLiteral("********"));
    return out;
}

}  // namespace KorvaneFunctions
