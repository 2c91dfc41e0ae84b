#include "TerminalSimulator.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

namespace qvtest {

namespace {
constexpr char FinTexte = 26;
constexpr char Xon = 0x11;
constexpr char Xoff = 0x13;
}  // namespace

TerminalSimulator::TerminalSimulator() {
    m_master = posix_openpt(O_RDWR | O_NOCTTY);
    if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0) throw std::runtime_error("no pty");
    m_slave = QString::fromLocal8Bit(ptsname(m_master));
    // Raw from the start: no echo, no line editing, before the program opens it.
    const int s = ::open(ptsname(m_master), O_RDWR | O_NOCTTY);
    if (s >= 0) {
        termios t{};
        tcgetattr(s, &t);
        cfmakeraw(&t);
        tcsetattr(s, TCSANOW, &t);
        ::close(s);
    }
    m_thread = std::thread([this] { run(); });
}

TerminalSimulator::~TerminalSimulator() {
    m_stop = true;
    m_thread.join();
    ::close(m_master);
}

void TerminalSimulator::send(const QByteArray& bytes) {
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_master, bytes.constData() + done, size_t(bytes.size() - done));
        if (n <= 0) return;
        done += n;
    }
}

void TerminalSimulator::call() {
    send("[ENTREE]");
}

void TerminalSimulator::setJournal(const QByteArray& journal) {
    std::lock_guard lock(m_mutex);
    m_journal = journal;
}

TerminalSimulator::Received TerminalSimulator::received() {
    std::lock_guard lock(m_mutex);
    return m_received;
}

void TerminalSimulator::clear() {
    std::lock_guard lock(m_mutex);
    m_received = Received();
}

void TerminalSimulator::run() {
    while (!m_stop) {
        pollfd p{m_master, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0 || !(p.revents & POLLIN)) {
            // No slave open yet (or closed): the master reports a hang-up.
            if (p.revents & (POLLHUP | POLLERR)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        char buf[512];
        const ssize_t n = ::read(m_master, buf, sizeof buf);
        if (n <= 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        for (ssize_t i = 0; i < n; ++i) feed(buf[i]);
    }
}

void TerminalSimulator::feed(char c) {
    std::unique_lock lock(m_mutex);
    switch (m_state) {
    case State::Idle:
        if (c == '\r') m_state = State::Menu;
        else m_received.unexpected += c;
        break;
    case State::Menu:
        m_token += c;
        if (m_token == "16") {
            m_state = State::MPList;
            m_stalled = false;
        } else if (m_token == "26") {
            m_state = State::Formulas;
            m_received.formulaTransfers.append(QByteArray());
        } else if (m_token == "0") {
            m_state = State::LastDate;
        } else if (m_token == "7NN") {
            ++m_received.disconnects;
            m_state = State::Idle;
        } else if (m_token == "1" || m_token == "2" || m_token == "7" || m_token == "7N") {
            return;
        } else {
            m_received.unexpected += m_token;
        }
        m_token.clear();
        break;
    case State::MPList:
        if (c == FinTexte) {
            m_state = State::ExpectSeven;
            break;
        }
        m_received.mpList += c;
        if (!m_stalled && m_stallMs > 0) {
            // The terminal's buffer is full: the program must hold its bytes.
            m_stalled = true;
            const int ms = m_stallMs;
            lock.unlock();
            send(QByteArray(1, Xoff));
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            send(QByteArray(1, Xon));
        }
        break;
    case State::Formulas:
        if (c == FinTexte) m_state = State::ExpectSeven;
        else m_received.formulaTransfers.last() += c;
        break;
    case State::ExpectSeven:
        if (c == '7') m_state = State::Menu;
        else m_received.unexpected += c;
        break;
    case State::LastDate:
        if (c == '\r') m_state = State::Today;
        else m_received.lastDate += c;
        break;
    case State::Today:
        if (c == '\r') m_state = State::WaitJournal;
        else m_received.today += c;
        break;
    case State::WaitJournal:
        if (c == '\r') {
            m_state = State::AfterJournal;
            const QByteArray journal = m_journal;
            lock.unlock();
            send(journal);
        } else {
            m_received.unexpected += c;
        }
        break;
    case State::AfterJournal:
        if (c == '\r') m_state = State::Menu;
        else m_received.unexpected += c;
        break;
    }
}

}  // namespace qvtest
