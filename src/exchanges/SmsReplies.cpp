#include "exchanges/SmsReplies.h"

#include <QStringList>

#include <limits>

namespace Exchanges {

namespace {

const QString kSuccess = QStringLiteral("#SUCCESS: ");
const QString kStatus = QStringLiteral("#STATUS ");
// The serial column is INT UNSIGNED on upgraded databases.
constexpr qint64 kSerialMax = std::numeric_limits<quint32>::max();

// A whole number of decimal digits within the serial column's range.
std::optional<qint64> serialOf(const QString& text) {
    if (text.isEmpty() || text.size() > 10) return std::nullopt;
    for (QChar c : text)
        if (c < u'0' || c > u'9') return std::nullopt;
    const qint64 v = text.toLongLong();
    if (v > kSerialMax) return std::nullopt;
    return v;
}

}  // namespace

QString NumeroInternational(const QString& national) { return QStringLiteral("+33") + national.mid(1); }

QString NumeroNational(const QString& dest) {
    if (dest.size() == 12 && dest.startsWith(QLatin1String("+33"))) return QStringLiteral("0") + dest.mid(3);
    return dest;
}

std::optional<qint64> LireReponseEnvoi(const QString& body) {
    if (!body.startsWith(kSuccess)) return std::nullopt;
    return serialOf(body.mid(kSuccess.size()).trimmed());
}

QList<StatutSMS> LireReponseSuivi(const QString& body) {
    QList<StatutSMS> statuts;
    const QStringList lines = QString(body).remove(QLatin1Char('\r')).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        if (!line.startsWith(kStatus) || line.size() < 11) continue;
        const QChar suivi = line.at(8);
        // Stored in a CHAR(1) and shown as an icon: a control character is no status.
        if (suivi.unicode() < 0x20 || suivi.unicode() == 0x7F || suivi.isSurrogate()) continue;
        if (const std::optional<qint64> serial = serialOf(line.mid(10).trimmed())) statuts.append({suivi, *serial});
    }
    return statuts;
}

CompteurSMS CompterSMS(const QString& text) {
    CompteurSMS c;
    c.longueur = int(text.size());
    c.nombre = c.longueur == 0 ? 0 : (c.longueur - 1) / 160 + 1;
    c.texte = QStringLiteral("%1 / 160 (%2 SMS)").arg(c.longueur).arg(c.nombre);
    c.rouge = c.nombre >= 2;
    return c;
}

}  // namespace Exchanges
