#include "HttpFake.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <stdexcept>

namespace qvtest {

namespace {

sockaddr_in loopback(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(quint16(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

int boundPort(int fd) {
    sockaddr_in a{};
    socklen_t len = sizeof a;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) return 0;
    return ntohs(a.sin_port);
}

QByteArray reason(int status) {
    switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

void sendAll(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // the client went away (timed out): nothing more to do
        done += n;
    }
}

// Keeps a proxy set in the environment away from the loopback server.
void bypassProxyForLoopback() {
    for (const char* var : {"no_proxy", "NO_PROXY"}) {
        QByteArray v = qgetenv(var);
        if (v.contains("127.0.0.1")) continue;
        qputenv(var, v.isEmpty() ? QByteArray("127.0.0.1,localhost") : v + ",127.0.0.1,localhost");
    }
}

}  // namespace

HttpFake::HttpFake() {
    bypassProxyForLoopback();
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listen < 0) throw std::runtime_error("HttpFake: socket");
    int one = 1;
    setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a = loopback(0);
    if (::bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(m_listen, 16) != 0)
        throw std::runtime_error("HttpFake: bind/listen");
    m_port = boundPort(m_listen);
    if (::pipe2(m_wake, O_CLOEXEC) != 0) throw std::runtime_error("HttpFake: pipe");
    m_thread = std::thread([this] { run(); });
}

HttpFake::~HttpFake() {
    m_stop = true;
    const char x = 'x';
    [[maybe_unused]] ssize_t n = ::write(m_wake[1], &x, 1);
    if (m_thread.joinable()) m_thread.join();
    for (int fd : m_held) ::close(fd);
    ::close(m_listen);
    ::close(m_wake[0]);
    ::close(m_wake[1]);
}

QString HttpFake::url(const QString& path) const { return QStringLiteral("http://127.0.0.1:%1/").arg(m_port) + path; }

void HttpFake::enqueue(HttpFakeResponse response) {
    std::lock_guard lock(m_mutex);
    m_queue.push_back(std::move(response));
}

void HttpFake::setHandler(Handler handler) {
    std::lock_guard lock(m_mutex);
    m_handler = std::move(handler);
}

void HttpFake::setSilent(bool silent) {
    std::lock_guard lock(m_mutex);
    m_silent = silent;
}

QList<HttpFakeRequest> HttpFake::requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

bool HttpFake::waitForRequests(int n, int timeoutMs) const {
    std::unique_lock lock(m_mutex);
    return m_arrived.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_requests.size() >= n; });
}

int HttpFake::closedPort() {
    // Bind a free port, then release it: nothing listens there afterwards.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = loopback(0);
    int port = 9;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) port = boundPort(fd);
    if (fd >= 0) ::close(fd);
    return port;
}

QString HttpFake::closedPortUrl(const QString& path) {
    return QStringLiteral("http://127.0.0.1:%1/").arg(closedPort()) + path;
}

bool HttpFake::waitReadable(int fd, int timeoutMs) {
    pollfd fds[2] = {{m_wake[0], POLLIN, 0}, {fd, POLLIN, 0}};
    const nfds_t count = fd >= 0 ? 2 : 1;
    for (;;) {
        const int r = ::poll(fds, count, timeoutMs);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0 || m_stop || (fds[0].revents & POLLIN)) return false;
        return count == 2 && fds[1].revents != 0;
    }
}

void HttpFake::run() {
    while (!m_stop) {
        if (!waitReadable(m_listen, -1)) return;
        const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        serve(fd);
    }
}

void HttpFake::serve(int fd) {
    QByteArray head;
    while (!head.contains("\r\n\r\n") && head.size() < 65536) {
        if (!waitReadable(fd, 5000)) {
            ::close(fd);
            return;
        }
        char buf[4096];
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) {
            ::close(fd);
            return;
        }
        head.append(buf, n);
    }
    head = head.left(head.indexOf("\r\n\r\n"));

    HttpFakeRequest req;
    req.head = head;
    const QList<QByteArray> lines = head.split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    req.method = first.value(0);
    req.target = first.value(1);
    for (const QByteArray& l : lines.mid(1)) {
        const qsizetype colon = l.indexOf(':');
        if (colon > 0 && l.left(colon).trimmed().toLower() == "user-agent") req.userAgent = l.mid(colon + 1).trimmed();
    }

    HttpFakeResponse resp;
    Handler handler;
    bool silent = false, scripted = false;
    {
        std::lock_guard lock(m_mutex);
        m_requests.append(req);
        silent = m_silent;
        if (!m_queue.empty()) {
            resp = std::move(m_queue.front());
            m_queue.pop_front();
            scripted = true;
        } else {
            handler = m_handler;
        }
    }
    m_arrived.notify_all();
    if (silent) {
        m_held.push_back(fd);
        return;
    }
    if (!scripted) {
        if (handler) resp = handler(req);
        else resp = HttpFakeResponse{404, "Not Found"};
    }
    // A delay ends early only when the server stops.
    if (resp.delayMs > 0 && !waitReadable(-1, resp.delayMs) && m_stop) {
        ::close(fd);
        return;
    }
    QByteArray out = "HTTP/1.1 " + QByteArray::number(resp.status) + ' ' + reason(resp.status) + "\r\n";
    out += "Content-Type: " + resp.contentType + "\r\n";
    if (resp.status / 100 == 3) out += "Location: " + resp.body + "\r\n";
    out += "Content-Length: " + QByteArray::number(resp.body.size()) + "\r\n";
    out += "Connection: close\r\n\r\n";
    const int pieces = std::max(1, resp.pieces);
    const qsizetype size = (resp.body.size() + pieces - 1) / pieces;
    for (int i = 0; i < pieces; ++i) {
        if (resp.silentAfterPieces > 0 && i == resp.silentAfterPieces) {
            sendAll(fd, out);
            m_held.push_back(fd);
            return;
        }
        if (resp.pieceDelayMs > 0) {
            sendAll(fd, out);
            out.clear();
            if (!waitReadable(-1, resp.pieceDelayMs) && m_stop) {
                ::close(fd);
                return;
            }
        }
        out += resp.body.mid(i * size, size);
    }
    sendAll(fd, out);
    ::shutdown(fd, SHUT_WR);
    ::close(fd);
}

}  // namespace qvtest
