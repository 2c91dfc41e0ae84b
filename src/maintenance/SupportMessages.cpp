/*
 * Builds the web-service requests that list or send support messages, and parses the list reply.
 * Both requests identify the workstation by its machine ID. A reply is either empty, a marker word
 * or lines of fields, and just the last form fills the list.
 */
#include "maintenance/SupportMessages.h"

#include "base/Compat.h"
#include "base/HttpGet.h"
#include "data/DateTexts.h"
#include "data/SiteSettings.h"

#include <QSet>
#include <QStringList>

namespace Maintenance {

// Text that is not a number converts to 0, so it is not bold.
bool SupportMessage::bold() const { return number.toLongLong() > 1; }

ListReply ReadMessageList(const QString& reply, QList<SupportMessage>& messages) {
    messages.clear();
    if (reply.isEmpty()) return ListReply::Unreachable;
    if (reply == QLatin1String("#UNKNOWN")) return ListReply::Unknown;
    if (reply == QLatin1String("#NOMSG")) return ListReply::NoMessage;
    QStringList lines = reply.split(QLatin1Char('\n'));
    // split returns at least one piece, so there is one to remove; a reply without a line feed
    // yields Messages with an empty list.
    lines.removeLast();  // text after the last line feed is not a message line
    QSet<QString> numbers;
    for (const QString& line : lines) {
        const QStringList f = line.split(QStringLiteral("§"));
        // An incomplete line is skipped before its number is recorded, so a later complete line
        // with that number still counts.
        if (f.size() < 5 || numbers.contains(f[0])) continue;
        numbers.insert(f[0]);
        SupportMessage m;
        m.number = f[0];
        m.flag = f[1];
        m.date = KorvaneData::StrToFormat(f[2], QStringLiteral("dd/mm/yyyy Hh:Nn"));
        m.subject = f[3];
        m.text = QString(f[4]).replace(QLatin1String("<br>"), QLatin1String("\r\n"));
        messages << m;
    }
    return ListReply::Messages;
}

// Hex digits need no URL escaping: "A&B" becomes "412642".
QString HexEncode(const QString& text) {
    const QByteArray bytes = KorvaneFunctions::Codec::ToAnsi(text);
    return QString::fromLatin1(bytes.toHex().toUpper());
}

QString MessageListURL() {
    return KorvaneData::GetWSURL(QString()) + QStringLiteral("pro_msg_list.php?idpc=") + KorvaneFunctions::GetMachineID();
}

QString SendMessageURL(const QString& subject, const QString& text) {
    return KorvaneData::GetWSURL(QString()) + QStringLiteral("pro_send_msg.php?idpc=") + KorvaneFunctions::GetMachineID() +
           QStringLiteral("&sujet=") + HexEncode(subject) + QStringLiteral("&message=") + HexEncode(text);
}

}  // namespace Maintenance
