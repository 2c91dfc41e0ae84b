#pragma once
// The messages the maker's support service holds for this workstation, and
// the message a user writes to it, through the maker's web service.
#include <QList>
#include <QString>

namespace Maintenance {

struct SupportMessage {
    QString number;  // decimal digits
    QString flag;    // "1": first picture, else the second
    QString date;    // "dd/mm/yyyy Hh:Nn"
    QString subject;
    QString text;    // "<br>" read as CR LF
    bool bold() const;
};

enum class ListReply { Unreachable, Unknown, NoMessage, Messages };

// Reads a list reply. Only lines ended by a line feed count; a line with
// fewer than five "§" fields, or repeating a listed number, is skipped.
ListReply ReadMessageList(const QString& reply, QList<SupportMessage>& messages);

// Each character as the two upper-case hex digits of its Windows-1252 code.
QString HexEncode(const QString& text);

// The requests, at the web-service base address.
QString MessageListURL();
QString SendMessageURL(const QString& subject, const QString& text);

}  // namespace Maintenance
