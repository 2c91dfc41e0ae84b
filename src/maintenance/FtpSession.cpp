/*
 * Uploads and deletes files on an FTP server through one libcurl easy handle. Open creates the
 * handle, sets login, TLS, transfer mode and time limits once, and tries them by going to the
 * folder; Put and Delete then change just the options of their own request. Both return false
 * while there is no handle, so Open comes first. Requests run through perform, which leaves the
 * reason for a failure in m_error.
 */
#include "maintenance/FtpSession.h"

#include "base/HttpGet.h"

#include <QFile>
#include <QUrl>
#include <curl/curl.h>

namespace Maintenance {

namespace {

CURL* handle(void* p) { return static_cast<CURL*>(p); }

struct Upload {
    QFile* file;
    const std::function<bool(qint64, qint64)>* progress;
};

// libcurl calls this for each block of the upload. A return of 0 ends the data;
// CURL_READFUNC_ABORT makes curl_easy_perform fail, so Put returns false.
size_t readFromFile(char* buffer, size_t size, size_t count, void* data) {
    const Upload& up = *static_cast<Upload*>(data);
    const qint64 n = up.file->read(buffer, qint64(size * count));
    if (n < 0) return CURL_READFUNC_ABORT;
    // A stop asked between two blocks: the upload is cut, nothing is announced.
    if (*up.progress && !(*up.progress)(up.file->pos(), up.file->size())) return CURL_READFUNC_ABORT;
    return size_t(n);
}

size_t discard(char*, size_t size, size_t count, void*) { return size * count; }

}  // namespace

FtpSession::FtpSession() = default;

FtpSession::~FtpSession() { Close(); }

// Folder "/sites/a b/" with name "x.zip" gives the path %2Fsites/a%20b/x.zip; without the leading
// slash it gives sites/a%20b/x.zip, which starts from the login folder.
QString FtpSession::Address(const FtpSettings& s, const QString& name) {
    QString path = s.folder;
    // One CWD to the whole folder: "%2F" keeps an absolute folder absolute.
    const bool absolute = path.startsWith(QLatin1Char('/'));
    while (path.startsWith(QLatin1Char('/'))) path.remove(0, 1);
    while (path.endsWith(QLatin1Char('/'))) path.chop(1);
    QString url = QStringLiteral("ftp://") + s.server + QLatin1Char(':') + QString::number(s.port) + QLatin1Char('/');
    const QByteArray encoded = QUrl::toPercentEncoding(path, "/");
    if (absolute) url += QStringLiteral("%2F") + QString::fromLatin1(encoded);
    else url += QString::fromLatin1(encoded);
    if (!url.endsWith(QLatin1Char('/'))) url += QLatin1Char('/');
    return url + QString::fromLatin1(QUrl::toPercentEncoding(name));
}

bool FtpSession::Open(const FtpSettings& settings) {
    Close();
    m_settings = settings;
    m_curl = curl_easy_init();
    if (!m_curl) {
        m_error = QStringLiteral("libcurl indisponible");
        return false;
    }
    CURL* c = handle(m_curl);
    const QByteArray user = settings.user.toUtf8(), password = settings.password.toUtf8();
    curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
    curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
    // With CURLUSESSL_ALL the request fails when the server refuses TLS, instead of going on in
    // clear.
    curl_easy_setopt(c, CURLOPT_USE_SSL, long(settings.plain ? CURLUSESSL_NONE : CURLUSESSL_ALL));
    curl_easy_setopt(c, CURLOPT_FTP_FILEMETHOD, long(CURLFTPMETHOD_SINGLECWD));
    // The classic commands, PASV or PORT, as every FTP server knows them.
    curl_easy_setopt(c, CURLOPT_FTP_USE_EPSV, 0L);
    curl_easy_setopt(c, CURLOPT_FTP_USE_EPRT, 0L);
    if (!settings.passive) curl_easy_setopt(c, CURLOPT_FTPPORT, "-");
    const long timeoutMs = KorvaneFunctions::HttpTimeoutMs;
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
    curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, qMax(1L, timeoutMs / 1000));
    curl_easy_setopt(c, CURLOPT_ACCEPTTIMEOUT_MS, timeoutMs);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // Ends a transfer that stays below 1 byte per second for this long. The option counts whole
    // seconds and 0 would switch it off: 500 ms divides to 0, hence the floor of 1.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, qMax(1L, timeoutMs / 1000));
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, discard);
    // Log in and go to the folder, nothing more.
    const QByteArray url = Address(settings, QString()).toUtf8();
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
    const bool ok = perform();
    if (!ok) Close();
    return ok;
}

bool FtpSession::perform() {
    char message[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(handle(m_curl), CURLOPT_ERRORBUFFER, message);
    const CURLcode r = curl_easy_perform(handle(m_curl));
    // The handle outlives this stack buffer and must not keep a pointer to it.
    curl_easy_setopt(handle(m_curl), CURLOPT_ERRORBUFFER, nullptr);
    if (r == CURLE_OK) return true;
    m_error = QString::fromUtf8(*message ? message : curl_easy_strerror(r));
    return false;
}

bool FtpSession::Put(const QString& localPath, const QString& remoteName, const std::function<bool(qint64, qint64)>& progress) {
    if (!m_curl) return false;
    QFile file(localPath);
    if (!file.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("Lecture impossible : ") + localPath;
        return false;
    }
    CURL* c = handle(m_curl);
    const QByteArray url = Address(m_settings, remoteName).toUtf8();
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    // Open and Delete leave NOBODY on, and an upload has a body to send.
    curl_easy_setopt(c, CURLOPT_NOBODY, 0L);
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_TRANSFERTEXT, 0L);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, readFromFile);
    Upload up{&file, &progress};
    curl_easy_setopt(c, CURLOPT_READDATA, &up);
    curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, curl_off_t(file.size()));
    const bool ok = perform();
    // The handle is reused after this call, while up and file end with it: neither the upload mode
    // nor the pointer may stay set.
    curl_easy_setopt(c, CURLOPT_UPLOAD, 0L);
    curl_easy_setopt(c, CURLOPT_READDATA, nullptr);
    return ok;
}

// The deletion rides on a request that transfers nothing. libcurl sends QUOTE commands before any
// CWD, so the bare name is looked up in the folder where the earlier requests left the connection.
bool FtpSession::Delete(const QString& remoteName) {
    if (!m_curl) return false;
    CURL* c = handle(m_curl);
    const QByteArray command = QStringLiteral("DELE %1").arg(remoteName).toUtf8();
    curl_slist* commands = curl_slist_append(nullptr, command.constData());
    const QByteArray url = Address(m_settings, QString()).toUtf8();
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(c, CURLOPT_QUOTE, commands);
    const bool ok = perform();
    // libcurl keeps the list by pointer: it must live through perform, and be unset before it is
    // freed or the next request would use it.
    curl_easy_setopt(c, CURLOPT_QUOTE, nullptr);
    curl_slist_free_all(commands);
    return ok;
}

void FtpSession::Close() {
    if (m_curl) curl_easy_cleanup(handle(m_curl));
    m_curl = nullptr;
}

}  // namespace Maintenance
