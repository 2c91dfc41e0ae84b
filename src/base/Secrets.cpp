#include "base/Secrets.h"

#include <QStringList>

namespace qv {

namespace {
QStringList& registry() {
    static QStringList secrets;
    return secrets;
}
}  // namespace

void RegisterSecret(const QString& secret) {
    // Very short values would mask ordinary words.
    if (secret.size() < 3 || registry().contains(secret)) return;
    registry().append(secret);
    // Longest first, so a secret containing another is masked whole.
    std::sort(registry().begin(), registry().end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
}

QString MaskSecrets(const QString& text) {
    QString out = text;
    for (const QString& s : registry()) out.replace(s, QStringLiteral("********"));
    return out;
}

}  // namespace qv
