/*
 * Plays the weighing terminal on the master side of a pty: a worker thread reads the program's
 * bytes and passes them one by one through a state machine, while the test's thread sets the
 * journal and failures and reads what was received. A CR opens a session in the menu, whose tokens
 * lead to the lists, the journal request or the disconnect. What the two threads exchange is kept
 * under one mutex, which is released before a journal is sent or a stall is slept through.
 */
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

// The records of a journal dated from lastDate ("ddMMyy") on; all of them
// without a date, and any piece whose date does not read.
QByteArray journalFrom(const QByteArray& journal, const QByteArray& lastDate) {
    if (lastDate.isEmpty()) return journal;
    // Turned to yyyymmdd so that dates compare as plain bytes: "141226" gives "20261214", which
    // drops a record of 13/12/2026 and keeps one of 14/12/2026.
    const QByteArray from = "20" + lastDate.mid(4, 2) + lastDate.mid(2, 2) + lastDate.left(2);
    QByteArray out;
    for (qsizetype pos = 0; pos < journal.size();) {
        qsizetype end = journal.indexOf("\r\n", pos);
        // A last piece without CR LF runs to the end of the journal and is still sent.
        end = end < 0 ? journal.size() : end + 2;
        const QByteArray piece = journal.mid(pos, end - pos);
        pos = end;
        const QList<QByteArray> fields = piece.split('\t');
        const QByteArray date = fields.size() > 2 ? fields[2] : QByteArray();  // dd/mm/yyyy
        if (date.size() == 10 && date.mid(6, 4) + date.mid(3, 2) + date.left(2) < from) continue;
        out += piece;
    }
    return out;
}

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
    // Started last, since run() uses m_master at once.
    m_thread = std::thread([this] { run(); });
}

TerminalSimulator::~TerminalSimulator() {
    // The flag goes first or join() would never return; the descriptor is closed only once the
    // thread no longer polls it.
    m_stop = true;
    m_thread.join();
    if (m_master >= 0) ::close(m_master);
}

void TerminalSimulator::send(const QByteArray& bytes) {
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_master, bytes.constData() + done, size_t(bytes.size() - done));
        // A write can take fewer bytes than offered, hence the loop; on an error, as after a
        // hang-up, the rest is dropped silently.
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

void TerminalSimulator::failInList(int list, int bytes, Failure how) {
    std::lock_guard lock(m_mutex);
    m_failList = list;
    m_failBytes = bytes;
    m_failure = how;
}

void TerminalSimulator::clear() {
    std::lock_guard lock(m_mutex);
    // Only the record of what came in is reset; the journal, a failure still armed and the
    // protocol state stay.
    m_received = Received();
}

void TerminalSimulator::run() {
    while (!m_stop) {
        if (m_master < 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            continue;
        }
        pollfd p{m_master, POLLIN, 0};
        // The 20 ms limit lets the loop look at m_stop even when the line is quiet.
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
        // Bytes read together with the one that triggers the hang-up are dropped, as if the line
        // had been cut there.
        for (ssize_t i = 0; i < n && !m_hangUp; ++i) feed(buf[i]);
        if (m_hangUp) {
            ::close(m_master);
            m_master = -1;
        }
    }
}

// A byte of a list taken: the failure asked for comes at its place.
void TerminalSimulator::listByte() {
    // The count includes the current byte, already stored: with 3 asked for, the third byte
    // triggers the failure.
    if (m_list != m_failList || ++m_listBytes != m_failBytes) return;
    // Disarmed after one use, as lists are numbered from 0.
    m_failList = -1;
    if (m_failure == Failure::HangUp) m_hangUp = true;
    else send(QByteArray(1, Xoff));
}

void TerminalSimulator::feed(char c) {
    std::unique_lock lock(m_mutex);
    switch (m_state) {
    case State::Idle:
        if (c == '\r') {
            m_state = State::Menu;
            // The next "16" or "26" raises this to 0, so numbering restarts with each session.
            m_list = -1;
        } else {
            m_received.unexpected += c;
        }
        break;
    case State::Menu:
        m_token += c;
        if (m_token == "16") {
            m_state = State::MPList;
            m_stalled = false;
            ++m_list;
            m_listBytes = 0;
        } else if (m_token == "26") {
            m_state = State::Formulas;
            m_received.formulaTransfers.append(QByteArray());
            ++m_list;
            m_listBytes = 0;
        } else if (m_token == "0") {
            m_state = State::LastDate;
            m_lastDate.clear();
        } else if (m_token == "7NN") {
            ++m_received.disconnects;
            m_state = State::Idle;
        } else if (m_token == "1" || m_token == "2" || m_token == "7" || m_token == "7N") {
            // The start of a longer token is kept for the next byte: "7", "7N", then "7NN"
            // disconnects.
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
        listByte();
        if (!m_stalled && m_stallMs > 0) {
            // The terminal's buffer is full: the program must hold its bytes.
            m_stalled = true;
            const int ms = m_stallMs;
            // Unlocked so that received() does not wait out the stall; this thread reads nothing
            // meanwhile.
            lock.unlock();
            send(QByteArray(1, Xoff));
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            send(QByteArray(1, Xon));
        }
        break;
    case State::Formulas:
        if (c == FinTexte) {
            m_state = State::ExpectSeven;
        } else {
            m_received.formulaTransfers.last() += c;
            listByte();
        }
        break;
    case State::ExpectSeven:
        if (c == '7') m_state = State::Menu;
        else m_received.unexpected += c;
        break;
    case State::LastDate:
        if (c == '\r') {
            m_state = State::Today;
        } else {
            // This copy grows over requests until clear(); m_lastDate holds the current request
            // alone and picks the records.
            m_received.lastDate += c;
            m_lastDate += c;
        }
        break;
    case State::Today:
        if (c == '\r') m_state = State::WaitJournal;
        else m_received.today += c;
        break;
    case State::WaitJournal:
        if (c == '\r') {
            m_state = State::AfterJournal;
            // Picked under the lock, as setJournal() may replace the journal while it is being
            // sent.
            const QByteArray journal = journalFrom(m_journal, m_lastDate);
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
