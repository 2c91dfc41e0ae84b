/*
 * Constructing a ReportRecorder opens a listening socket, starts one thread that serves it, and
 * puts its own function in qv::hooks::wsUrl so that addresses built through the hook lead there.
 * The thread takes one connection at a time and notes the target before it replies, so a client
 * that has its answer finds its request in targets(). That list is shared by the two threads under
 * a mutex. Destruction restores the hook, then stops and joins the thread.
 */
#pragma once
// A loopback HTTP server that records the raw target of each request and
// answers 200 with an empty body; the maker's web-service address points at it.
#include "shell/AppState.h"

#include <QString>
#include <QStringList>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace qvtest {

class ReportRecorder {
public:
    ReportRecorder() {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        // The port stays 0 from the zeroed structure, so the system picks a free one; getsockname
        // reads it back for the address.
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
        ::listen(m_fd, 8);
        m_thread = std::thread([this] { serve(); });
        m_savedUrl = qv::hooks::wsUrl;
        qv::hooks::wsUrl = [this](const QString& path) { return QStringLiteral("http://127.0.0.1:%1/").arg(m_port) + path; };
    }
    ~ReportRecorder() {
        qv::hooks::wsUrl = m_savedUrl;
        // Shutting the socket down makes a waiting accept fail, which ends serve(); without that,
        // join would wait for another connection.
        m_stop = true;
        ::shutdown(m_fd, SHUT_RDWR);
        ::close(m_fd);
        m_thread.join();
    }
    // The request targets received so far ("/logerror/?computername=...").
    QStringList targets() {
        std::lock_guard lock(m_mutex);
        return m_targets;
    }

private:
    void serve() {
        while (!m_stop) {
            const int c = ::accept(m_fd, nullptr, nullptr);
            if (c < 0) return;
            QByteArray request;
            char buf[4096];
            while (!request.contains("\r\n\r\n")) {
                const ssize_t n = ::recv(c, buf, sizeof buf, 0);
                if (n <= 0) break;
                request.append(buf, int(n));
            }
            // "GET /a?b=1 HTTP/1.1" splits in three and the second piece is kept, still
            // percent-encoded. A connection closed without sending anything gives a single empty
            // piece and records nothing.
            const QList<QByteArray> first = request.left(request.indexOf("\r\n")).split(' ');
            if (first.size() >= 2) {
                std::lock_guard lock(m_mutex);
                m_targets << QString::fromLatin1(first[1]);
            }
            const char reply[] = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
            ::send(c, reply, sizeof reply - 1, MSG_NOSIGNAL);
            ::close(c);
        }
    }

    int m_fd = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    std::mutex m_mutex;
    QStringList m_targets;
    std::function<QString(const QString&)> m_savedUrl;
};

}  // namespace qvtest
