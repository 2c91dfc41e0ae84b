#include "base/UpdateReply.h"

#include "base/Compat.h"
#include "base/KvError.h"

#include <QProcess>
#include <QRegularExpression>
#include <QUrl>

namespace KorvaneFunctions {

namespace {

constexpr qint32 kNoAnswer = -1;
constexpr qint32 kBadReply = -2;

bool isLoopback(const QString& host) {
    static const QRegularExpression v4(QStringLiteral("^127\\.\\d{1,3}\\.\\d{1,3}\\.\\d{1,3}$"));
    return host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 || host == QLatin1String("::1") ||
           v4.match(host).hasMatch();
}

int portOf(const QUrl& url) { return url.port(url.scheme() == QLatin1String("https") ? 443 : 80); }

}  // namespace

qint32 ParseUpdateReply(const QString& reply, QString& installer) {
    if (reply.isEmpty()) return kNoAnswer;
    if (!KorvaneFunctions::IsNumeric(reply.left(14))) return kBadReply;
    // A reply without a blank after the version carries no installer: it is
    // as unusable as one without its date, and must not end in an error box
    // at every tick of the main window's timer.
    const qsizetype blank = reply.indexOf(QLatin1Char(' '), 15);
    if (blank < 0) return kBadReply;
    QString version = reply.mid(15, blank - 15);
    version.remove(QLatin1Char('.'));
    installer = reply.mid(blank + 1);
    if (!KorvaneFunctions::IsNumeric(version)) return 0;
    // A version no whole number can hold, or a negative one (it would read as
    // a failure code), counts as no number.
    try {
        const qint32 release = KorvaneFunctions::CLng(version);
        return release < 0 ? 0 : release;
    } catch (const KorvaneFunctions::KvError&) {
        return 0;
    }
}

QString ChangesText(const QString& changeLog) {
    QString log = changeLog;
    log.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (!log.contains(QStringLiteral("\n\n"))) return {};
    const QStringList pieces = log.split(QStringLiteral("\n\n"));
    return QStringLiteral("Voici les derniers changements :\n\n") + pieces.value(0) + QStringLiteral("\n\n") + pieces.value(1) +
           QStringLiteral("\n\n");
}

bool TrustedServiceAddress(const QString& address, const QString& serviceBase, QString* why) {
    auto refuse = [&](const QString& reason) {
        if (why) *why = reason;
        return false;
    };
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    const QUrl base(serviceBase.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
        return refuse(QStringLiteral("adresse illisible"));
    if (!url.userInfo().isEmpty()) return refuse(QStringLiteral("adresse avec identifiants"));
    if (!base.isValid() || base.host().isEmpty()) return refuse(QStringLiteral("adresse des webservices illisible"));
    if (url.host().compare(base.host(), Qt::CaseInsensitive) != 0 || portOf(url) != portOf(base))
        return refuse(QStringLiteral("serveur autre que celui des webservices (") + url.host() + QLatin1Char(')'));
    if (scheme != QLatin1String("https") && !isLoopback(url.host())) return refuse(QStringLiteral("connexion non sécurisée (HTTPS requis)"));
    return true;
}

QString UpdateFileName(const QString& installerAddress) {
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9._+-]{0,127}$"));
    const QString name = QUrl(installerAddress.trimmed()).fileName();
    return plain.match(name).hasMatch() ? name : QStringLiteral("krvnupdate.exe");
}

QString VncAddress(const QString& reply) {
    // As the original cleans it: blanks at both ends, then every CR and LF.
    QString address = reply;
    while (address.startsWith(QLatin1Char(' '))) address.remove(0, 1);
    while (address.endsWith(QLatin1Char(' '))) address.chop(1);
    address.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    // The address becomes an argument of the remote-control program: nothing
    // but a host and a port may pass, so that no option or file can.
    static const QRegularExpression form(QStringLiteral(
        "^([A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?(?:\\.[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?)*)(?::([0-9]{1,5}))?$"));
    const QRegularExpressionMatch m = form.match(address);
    if (!m.hasMatch() || m.captured(1).size() > 253) return {};
    if (m.hasCaptured(2)) {
        const int port = m.captured(2).toInt();
        if (port < 1 || port > 65535) return {};
    }
    return address;
}

bool VncCommand(const QString& setting, const QString& address, QString& program, QStringList& arguments) {
    QStringList tokens = QProcess::splitCommand(setting);
    if (tokens.isEmpty()) return false;
    program = tokens.takeFirst();
    for (QString& t : tokens) t.replace(QStringLiteral("%1"), address);
    arguments = tokens;
    return !program.isEmpty();
}

}  // namespace KorvaneFunctions
