/*
 * Carries out the program's dealings with the system: time, starting programs, HTTP, connection
 * tests and machine identity. Callers reach the classes through the Sys functions, which give the
 * object held in one slot per type; the Set functions exchange that object. Both HTTP entry points
 * end in curlGet, where curl calls back into onData for the body and onProgress for events, stall
 * detection and the caller's progress function. That progress function is a single one, shared by
 * all transfers.
 */
#include "base/Platform.h"

#include "base/HttpGet.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QSysInfo>
#include <QProcess>
#include <QThread>
#include <QUrl>

#include <curl/curl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace KorvaneFunctions {

QDateTime Clock::now() const { return QDateTime::currentDateTime(); }

qint64 Clock::ticks() const {
    // The timer starts on the first call, which therefore gives about 0; only differences between
    // two readings mean anything.
    static QElapsedTimer origin = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return origin.elapsed();
}

void Clock::sleep(int ms, bool processEvents) const {
    if (ms <= 0) return;
    if (!processEvents) {
        QThread::msleep(ms);
        return;
    }
    QElapsedTimer t;
    t.start();
    // Each turn handles events, then sleeps at most 10 ms, so that an empty event queue does not
    // turn the wait into a busy loop. With 25 ms asked and 18 used by events, the sleep is 7 ms.
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // The events may have used up the rest of the wait.
        const qint64 left = ms - t.elapsed();
        if (left > 0) QThread::msleep(qMin<qint64>(10, left));
    }
}

bool Shell::open(const QString& fileOrUrl) {
    // With AssumeLocalFile, a text that is not a full URL is taken as a file path and not guessed
    // to be a web address.
    QUrl url = QUrl::fromUserInput(fileOrUrl, QString(), QUrl::AssumeLocalFile);
    return QDesktopServices::openUrl(url);
}

// Without wait, the result only tells whether the program started, and exitCode is left untouched.
// With wait, the calling thread blocks without a time limit and handles no window events; a
// program that ends normally with code 1 still gives true, so the caller must look at exitCode as
// well.
bool Shell::start(const QString& program, const QStringList& arguments, bool wait, int* exitCode) {
    if (!wait) return QProcess::startDetached(program, arguments);
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForStarted()) return false;
    p.waitForFinished(-1);
    if (exitCode) *exitCode = p.exitCode();
    return p.exitStatus() == QProcess::NormalExit;
}

bool Shell::startIn(const QString& program, const QStringList& arguments, const QString& workingFolder) {
    return QProcess::startDetached(program, arguments, workingFolder);
}

namespace {

struct CurlTransfer {
    QByteArray body;
    bool processEvents = false;
    // A download given up when no byte came for stallMs (0: the whole request is timed instead).
    int stallMs = 0;
    // No real count is -1, so the first progress call always differs from it and starts the timer
    // that the stall test relies on.
    curl_off_t lastReceived = -1;
    QElapsedTimer sinceLastByte;
};

// Curl delivers the body in pieces, hence the append. Returning any count other than the one
// received would make curl abort the transfer.
size_t onData(char* ptr, size_t size, size_t n, void* user) {
    auto* t = static_cast<CurlTransfer*>(user);
    t->body.append(ptr, qsizetype(size * n));
    return size * n;
}

HttpProgress& httpProgress() {
    static HttpProgress progress;
    return progress;
}

// Curl calls this repeatedly, also while no data comes, which is what lets a silent peer be
// noticed. With stallMs at 30000 and the last byte at second 5, the transfer is given up at about
// second 35; each new byte restarts the count.
int onProgress(void* user, curl_off_t expected, curl_off_t received, curl_off_t, curl_off_t) {
    auto* t = static_cast<CurlTransfer*>(user);
    if (t->processEvents) QCoreApplication::processEvents();
    if (t->stallMs > 0) {
        if (received != t->lastReceived) {
            t->lastReceived = received;
            t->sinceLastByte.start();
        } else if (t->sinceLastByte.hasExpired(t->stallMs)) {
            t->body.clear();
            return 1;
        }
    }
    // Non-zero asks curl to stop the transfer.
    return httpProgress() && !httpProgress()(qint64(received), qint64(expected)) ? 1 : 0;
}

void curlGlobalInit() {
    // A function static runs its initializer once, even when several threads arrive together, and
    // before the first easy handle is made.
    static const bool done = [] { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }();
    (void)done;
}

}  // namespace

void SetHttpProgress(HttpProgress progress) { httpProgress() = std::move(progress); }

namespace {

// Makes one blocking GET. With stallOnly, timeoutMs limits the silence between bytes; without it,
// the whole request. The connection phase is limited by timeoutMs in both cases.
HttpResult curlGet(const QString& url, const QString& userAgent, int timeoutMs, bool processEvents, bool stallOnly) {
    curlGlobalInit();
    HttpResult result;
    CURL* curl = curl_easy_init();
    if (!curl) {
        result.error = QStringLiteral("curl_easy_init");
        return result;
    }
    CurlTransfer transfer;
    transfer.processEvents = processEvents;
    const QByteArray u = url.toUtf8();
    const QByteArray ua = userAgent.toUtf8();
    struct curl_slist* headers = nullptr;
    // A fresh answer every time, as the original forced a reload past any cache.
    headers = curl_slist_append(headers, "Cache-Control: no-cache");
    headers = curl_slist_append(headers, "Pragma: no-cache");
    curl_easy_setopt(curl, CURLOPT_URL, u.constData());
    curl_easy_setopt(curl, CURLOPT_USERAGENT, ua.constData());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    // Keeps curl from using signals for its timeouts, which is unsuitable in a program with
    // several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // A large file on a slow line may take far longer than any fixed limit:
    // a download is only given up when the peer stops sending.
    if (stallOnly) transfer.stallMs = qMax(1, timeoutMs);
    else curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, long(qMax(1, timeoutMs)));
    // Curl reads 0 as "use the default" here and as "no limit" for the whole request, and
    // onProgress reads 0 as "no stall test"; so 0 or less is raised to 1 ms.
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(qMax(1, timeoutMs)));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onData);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
    // Curl leaves the progress callback uncalled by default; without this line there would be no
    // event handling, stall test or cancelling.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    CURLcode rc = curl_easy_perform(curl);
    if (rc == CURLE_OK) {
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        // Any reply counts as ok, a 404 included; the caller judges the status.
        result.ok = true;
        result.status = int(status);
        result.body = transfer.body;
        // The text belongs to the curl handle, so it is copied before the cleanup below.
        char* landed = nullptr;
        if (curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &landed) == CURLE_OK && landed)
            result.finalUrl = QString::fromUtf8(landed);
    } else {
        result.error = QString::fromUtf8(curl_easy_strerror(rc));
    }
    // Nothing written (no host, no connection): the server cannot have acted on it.
    long requestSize = 0;
    // Asked after failures too: a timeout while waiting for the reply gives ok false with
    // requestSent true, which tells the caller that a repeat could act twice.
    result.requestSent = curl_easy_getinfo(curl, CURLINFO_REQUEST_SIZE, &requestSize) == CURLE_OK && requestSize > 0;
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return result;
}

}  // namespace

HttpResult Http::get(const QString& url, const QString& userAgent, int timeoutMs, bool processEvents) {
    return curlGet(url, userAgent, timeoutMs, processEvents, false);
}

// Calls curlGet directly, so an object installed with SetHttp does not affect it.
HttpResult HttpDownload(const QString& url, const QString& userAgent, int timeoutMs, bool processEvents) {
    return curlGet(url, userAgent, timeoutMs, processEvents, true);
}

bool Network::canConnect(const QString& host, const QString& port, int timeoutMs) const {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // Without a socket type, the resolver would list the same address once for each type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* res = nullptr;
    const QByteArray h = host.toUtf8();
    const QByteArray p = port.toUtf8();
    if (getaddrinfo(h.constData(), p.constData(), &hints, &res) != 0 || !res) return false;
    bool reached = false;
    // Addresses are tried in the resolver's order until one accepts, so a host whose IPv6 address
    // refuses can still be reached by IPv4.
    for (addrinfo* ai = res; ai && !reached; ai = ai->ai_next) {
        const int fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, ai->ai_protocol);
        if (fd < 0) continue;
        int rc = ::connect(fd, ai->ai_addr, ai->ai_addrlen);
        if (rc != 0 && errno == EINPROGRESS) {
            pollfd pfd{fd, POLLOUT, 0};
            if (::poll(&pfd, 1, timeoutMs) == 1) {
                // A refused connection also ends the poll, so only SO_ERROR tells success from
                // failure. When the poll times out, rc stays non-zero and the next address is
                // tried.
                int err = 0;
                socklen_t len = sizeof err;
                getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
                rc = err == 0 ? 0 : -1;
            }
        }
        if (rc == 0) reached = true;
        ::close(fd);
    }
    freeaddrinfo(res);
    return reached;
}

QString Machine::computerName() const { return QSysInfo::machineHostName(); }

QString Machine::machineIdSource() const {
    // The first file that opens decides, and its trailing newline is trimmed.
    for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        QFile f(QString::fromLatin1(path));
        if (f.open(QIODevice::ReadOnly)) return QString::fromLatin1(f.readAll()).trimmed();
    }
    return {};
}

namespace {
// Each type has its own static, filled with the real implementation on first use.
template <typename T>
std::unique_ptr<T>& slot() {
    static std::unique_ptr<T> p = std::make_unique<T>();
    return p;
}
// Hands the previous object to the caller, who can pass it back later to restore it. A null
// argument installs a fresh real implementation, so the slot is not left empty. References taken
// earlier from a Sys function still point to the previous object and last only as long as it does.
template <typename T>
std::unique_ptr<T> swapIn(std::unique_ptr<T> next) {
    auto prev = std::move(slot<T>());
    slot<T>() = next ? std::move(next) : std::make_unique<T>();
    return prev;
}
}  // namespace

QString FindProgram(const QString& program) {
    if (program.isEmpty()) return {};
    if (program.contains(QLatin1Char('/'))) {
        const QFileInfo fi(program);
        // isFile is needed because folders usually carry the executable permission too. A relative
        // path is resolved against the current folder.
        return fi.isFile() && fi.isExecutable() ? fi.absoluteFilePath() : QString();
    }
    return QStandardPaths::findExecutable(program);
}

Clock& SysClock() { return *slot<Clock>(); }
Shell& SysShell() { return *slot<Shell>(); }
Http& SysHttp() { return *slot<Http>(); }
Network& SysNetwork() { return *slot<Network>(); }
Machine& SysMachine() { return *slot<Machine>(); }
std::unique_ptr<Clock> SetClock(std::unique_ptr<Clock> c) { return swapIn(std::move(c)); }
std::unique_ptr<Shell> SetShell(std::unique_ptr<Shell> s) { return swapIn(std::move(s)); }
std::unique_ptr<Http> SetHttp(std::unique_ptr<Http> h) { return swapIn(std::move(h)); }
std::unique_ptr<Network> SetNetwork(std::unique_ptr<Network> n) { return swapIn(std::move(n)); }
std::unique_ptr<Machine> SetMachine(std::unique_ptr<Machine> m) { return swapIn(std::move(m)); }

}  // namespace KorvaneFunctions
