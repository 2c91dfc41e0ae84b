/*
 * Turns the SMS service's raw replies into values and works out number forms and message counts,
 * keeping no state between calls. Both readers pass their serials through serialOf but treat bad
 * input differently: a sending reply gives nullopt, while a follow-up reply is refused by an
 * exception that discards the reports already read.
 */
#include "exchanges/SmsReplies.h"

#include "data/IncomingFile.h"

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
    // Ten digits are enough for 4294967295, the largest serial, and keep toLongLong clear of
    // overflow; 4294967296 passes this test and is stopped by kSerialMax.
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

// A serial of 0 is a real answer, distinct from nullopt: "#SUCCESS: 0" is an accepted sending.
std::optional<qint64> LireReponseEnvoi(const QString& body) {
    if (!body.startsWith(kSuccess)) return std::nullopt;
    return serialOf(body.mid(kSuccess.size()).trimmed());
}

const QString SuiviSource = QStringLiteral("sms/suivi.php");

QList<StatutSMS> LireReponseSuivi(const QByteArray& body) {
    KorvaneData::IncomingFormat format;
    format.file = SuiviSource;
    format.refused = QStringLiteral("Le texte de la réponse du service SMS (%1) est refusé").arg(SuiviSource);
    format.ends = KorvaneData::LineEnds::Lf;
    format.needsLineEnd = false;  // one report without its line end is a line
    format.longestLine = 4096;
    KorvaneData::IncomingFile reader(format);
    QList<StatutSMS> statuts;
    reader.ForEachLine(body, [&](QByteArrayView bytes) {
        if (!bytes.startsWith(kStatus.toLatin1())) return;
        const QString line = reader.Text(bytes);
        // Stored in a CHAR(1) and shown as an icon: a control character is no status.
        const QString suivi = line.mid(8, 1);
        const char16_t c = suivi.isEmpty() ? 0 : suivi.at(0).unicode();
        if (c < 0x20 || c == 0x7F || QChar::isSurrogate(c))
            reader.RefuseValue(QStringLiteral("Statut (caractère 9)"), QStringLiteral("un caractère imprimable"), suivi);
        reader.Field(suivi, QStringLiteral("Statut (caractère 9)"), "sms", "suivi");
        // The prefix fills indexes 0 to 7, the status is at 8, index 9 is skipped unchecked and
        // the serial starts at 10: "#STATUS 1 123" gives '1' and 123.
        const QString serial = line.mid(10).trimmed();
        const std::optional<qint64> v = serialOf(serial);
        if (!v)
            reader.RefuseValue(QStringLiteral("Numéro d'envoi (caractères 11 et suivants)"),
                               QStringLiteral("un nombre entier de 0 à %1, de 10 chiffres au plus").arg(kSerialMax), serial);
        statuts.append({suivi.at(0), *v});
    });
    return statuts;
}

CompteurSMS CompterSMS(const QString& text) {
    CompteurSMS c;
    c.longueur = int(text.size());
    // Taking one off first keeps a full SMS from counting as two: 160 gives 159 / 160 + 1 = 1, and
    // 161 gives 2. Zero needs its own case, as the formula would give 1.
    c.nombre = c.longueur == 0 ? 0 : (c.longueur - 1) / 160 + 1;
    c.texte = QStringLiteral("%1 / 160 (%2 SMS)").arg(c.longueur).arg(c.nombre);
    c.rouge = c.nombre >= 2;
    return c;
}

}  // namespace Exchanges
