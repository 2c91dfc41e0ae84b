#pragma once
// The program's one HTTP client call and the workstation identifier.
#include <QByteArray>
#include <QString>

namespace KorvaneFunctions {

// Timeout of every HTTP request, in milliseconds (workstation setting "Main"/"HTTPTimeout", seconds);
// for a file's download, the longest silence of the peer (HttpDownload).
inline int HttpTimeoutMs = 30000;

// How a reply body is read as text: the maker's web service answers in
// Windows-1252, the product's web application in UTF-8.
enum class HttpText { Ansi, Utf8 };

// The body of a GET on `address` (already encoded), decoded as asked;
// the empty text when nothing could be read (unreachable host, timeout).
QString HTTPGet(const QString& address, const QString& userAgent, bool processEvents, HttpText text = HttpText::Ansi);
// What became of a request, for a caller that must know whether the server
// may have acted on it: never sent (no connection was made), answered, or
// sent and left without an answer (timeout, connection cut).
enum class HttpOutcome { Unsent, Answered, Unanswered };
// The same as HTTPGet (a Windows-1252 body), with the outcome.
QString HTTPGet(const QString& address, const QString& userAgent, bool processEvents, HttpOutcome& outcome);
// The same, keeping the raw bytes (downloads).
QByteArray HTTPGetBytes(const QString& address, const QString& userAgent, bool processEvents);

// One GET of a file (base/Platform.h's HttpResult), however long it takes:
// timeoutMs bounds the connection and each silence of the peer (no byte
// received), not the whole transfer, so that a large archive on a slow line
// completes while a dead peer is still given up. SetHttpProgress's progress
// is told as for any request.
struct HttpResult;
HttpResult HttpDownload(const QString& url, const QString& userAgent, int timeoutMs, bool processEvents);

// "XXXX-XXXX" from the installation's identifier, "0" when unreadable.
QString GetMachineID();

}  // namespace KorvaneFunctions
