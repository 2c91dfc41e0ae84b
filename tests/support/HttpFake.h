#pragma once
// A real HTTP server on 127.0.0.1 (a free port) for tests, on its own thread
// with plain sockets. It records every request as sent and answers from a
// script: a queue of responses, or a handler on the request target. It can
// also stay silent (accept, read, never answer) to exercise timeouts.
//
//   qvtest::HttpFake http;
//   http.enqueue({200, "OK"});
//   HTTPGet(http.url("update/?v=1"), "Korvane", false);
//   EXPECT_EQ(http.requests()[0].target, "/update/?v=1");
#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace qvtest {

struct HttpFakeResponse {
    int status = 200;
    QByteArray body;
    int delayMs = 0;  // wait before answering
    QByteArray contentType = "text/html";  // for a 3xx status, the body is sent as the Location header
    // A slow line: the body in that many pieces, each after a pause (the first too).
    int pieces = 1;
    int pieceDelayMs = 0;
    // A peer that dies: after that many pieces nothing more, the connection held open.
    int silentAfterPieces = 0;
};

struct HttpFakeRequest {
    QByteArray method;
    QByteArray target;     // the request target exactly as sent, not decoded
    QByteArray userAgent;
    QByteArray head;       // the whole request line and headers
};

class HttpFake {
public:
    using Handler = std::function<HttpFakeResponse(const HttpFakeRequest&)>;

    HttpFake();
    ~HttpFake();
    HttpFake(const HttpFake&) = delete;
    HttpFake& operator=(const HttpFake&) = delete;

    int port() const { return m_port; }
    // "http://127.0.0.1:PORT/" + path.
    QString url(const QString& path = QString()) const;

    // Answers in order; once the queue is empty the handler answers, else 404.
    void enqueue(HttpFakeResponse response);
    void setHandler(Handler handler);
    // Accept connections and read requests, but never answer them.
    void setSilent(bool silent);

    QList<HttpFakeRequest> requests() const;
    // Waits until at least n requests arrived; false after timeoutMs.
    bool waitForRequests(int n, int timeoutMs) const;

    // An address on loopback where nothing listens.
    static QString closedPortUrl(const QString& path = QString());
    // A loopback port nobody listens on.
    static int closedPort();

private:
    void run();
    void serve(int fd);
    // Waits for fd to be readable; false when the server stops or after timeoutMs.
    bool waitReadable(int fd, int timeoutMs);

    int m_listen = -1;
    int m_wake[2] = {-1, -1};
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_arrived;
    std::deque<HttpFakeResponse> m_queue;
    Handler m_handler;
    bool m_silent = false;
    QList<HttpFakeRequest> m_requests;
    std::vector<int> m_held;  // connections left unanswered, closed at the end
};

}  // namespace qvtest
