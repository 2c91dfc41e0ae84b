#pragma once
// The program's one HTTP client call and the workstation identifier.
#include <QByteArray>
#include <QString>

namespace KorvaneFunctions {

// Timeout of every HTTP request, in milliseconds (workstation setting "Main"/"HTTPTimeout", seconds).
inline int HttpTimeoutMs = 30000;

// The body of a GET on `address` (already encoded), decoded from Windows-1252;
// the empty text when nothing could be read (unreachable host, timeout).
QString HTTPGet(const QString& address, const QString& userAgent, bool processEvents);
// The same, keeping the raw bytes (downloads).
QByteArray HTTPGetBytes(const QString& address, const QString& userAgent, bool processEvents);

// "XXXX-XXXX" from the installation's identifier, "0" when unreadable.
QString GetMachineID();

}  // namespace KorvaneFunctions
