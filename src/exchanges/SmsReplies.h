#pragma once
// What passes with the SMS web service, without the database: the number
// forms, the readers of its two replies and the character counter.
#include <QByteArray>
#include <QChar>
#include <QList>
#include <QString>

#include <optional>

namespace Exchanges {

// The longest text the sms table keeps; a longer one is refused before sending.
inline constexpr int SmsLongueurMax = 1024;

// "0612345678" → "+33612345678".
QString NumeroInternational(const QString& national);
// "+33612345678" → "0612345678"; any other text comes back as it is.
QString NumeroNational(const QString& dest);

// The serial of an accepted sending ("#SUCCESS: " and a whole number that
// fits the serial column, blanks and line ends around it allowed); nullopt
// for a refusal.
std::optional<qint64> LireReponseEnvoi(const QString& body);

struct StatutSMS {
    QChar suivi;
    qint64 serial = 0;
    bool operator==(const StatutSMS&) const = default;
};
// What the refusals of a follow-up reply call it.
extern const QString SuiviSource;
// The "#STATUS " lines of a follow-up reply (CR LF or LF line ends, in the
// service's code page), the other lines left out. The reply is read whole:
// a report whose status is no printable character, or whose serial is not
// a whole number the serial column keeps, refuses it all
// (KorvaneData::FileRefused, naming the line and the field).
QList<StatutSMS> LireReponseSuivi(const QByteArray& body);

// "161 / 160 (2 SMS)": the label, its colour and whether the text can go.
struct CompteurSMS {
    int longueur = 0;
    int nombre = 0;
    QString texte;
    bool rouge = false;
};
CompteurSMS CompterSMS(const QString& text);

}  // namespace Exchanges
