/*
 * Fetches an address over HTTP and gives the body as raw bytes or decoded as Windows-1252 text; a
 * failed request gives an empty result, like an empty body.
 */
#include "shell/HttpGet.h"

#include "shell/Platform.h"

#include <QStringDecoder>

namespace KorvaneFunctions {

QByteArray HTTPGetBytes(const QString& address, const QString& userAgent, bool processEvents) {
    qv::HttpResult r = qv::SysHttp().get(address, userAgent, HttpTimeoutMs, processEvents);
    return r.ok ? r.body : QByteArray();
}

QString HTTPGet(const QString& address, const QString& userAgent, bool processEvents) {
    QStringDecoder dec("windows-1252");
    return dec.decode(HTTPGetBytes(address, userAgent, processEvents));
}

}  // namespace KorvaneFunctions
