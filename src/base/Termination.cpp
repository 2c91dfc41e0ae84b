/*
 * Turns a termination signal into an ordinary call from the event loop. onSignal writes the number
 * to a pipe, a socket notifier reads it and calls RequestTermination, and scheduleEnd queues the
 * end function unless a HoldTermination is alive. In that case the last hold to be destroyed
 * schedules it.
 */
#include "base/Termination.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace KorvaneFunctions {

namespace {

// Read end, then write end; -1 means the handlers are not installed yet.
int g_pipe[2] = {-1, -1};
std::atomic<int> g_signal{0};
int g_holds = 0;
// Keeps the end from being queued twice; only ClearTermination resets it.
bool g_endScheduled = false;
std::function<void(int)>& endFunction() {
    static std::function<void(int)> f;
    return f;
}

void onSignal(int signal) {
    // Only what is safe in a handler: the byte goes to the event loop.
    const int saved = errno;
    // The pipe does not block, so a full one loses the byte rather than freezing the interrupted
    // code. That code may be about to read errno, hence its restoring.
    const unsigned char byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

void scheduleEnd() {
    if (g_endScheduled || g_holds > 0 || !endFunction() || !QCoreApplication::instance()) return;
    g_endScheduled = true;
    QTimer::singleShot(0, QCoreApplication::instance(), [] {
        if (endFunction()) endFunction()(g_signal.load());
    });
}

}  // namespace

void EndOnSignals(std::function<void(int)> end) {
    endFunction() = std::move(end);
    if (g_pipe[0] >= 0) return;
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    auto* notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        unsigned char byte = 0;
        int last = 0;
        while (::read(g_pipe[0], &byte, 1) == 1) last = byte;
        if (last) RequestTermination(last);
    });
    // The handlers come after the pipe, since onSignal writes to it at once.
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int s : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(s, &action, nullptr);
}

bool TerminationRequested() { return g_signal.load() != 0; }
int TerminationSignal() { return g_signal.load(); }

void RequestTermination(int signal) {
    int none = 0;
    // Only the first request is recorded: SIGTERM followed by SIGINT stays SIGTERM.
    g_signal.compare_exchange_strong(none, signal);
    scheduleEnd();
}

void ClearTermination() {
    g_signal = 0;
    g_endScheduled = false;
}

HoldTermination::HoldTermination() { ++g_holds; }
HoldTermination::~HoldTermination() {
    // Holds can nest; only the release that brings the count to zero resumes a waiting end.
    if (--g_holds == 0 && TerminationRequested()) scheduleEnd();
}

}  // namespace KorvaneFunctions
