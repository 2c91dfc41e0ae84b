#pragma once
// The mixer's weighing terminal on the far end of a pty pair, answering the
// program's side byte for byte: it calls with "[ENTREE]", takes the
// raw-material list ("16", blocks ending with 0x1A, "7") and the formula
// transfers ("26", blocks ending with 0x1A, "7"), the two dates of the journal
// request ("0", last date, CR, today, CR), replies the journal's records from
// the last date on to the next CR, and hangs up on "7NN". It can stall a list
// with XOFF ... XON, stay silent, or fail in the middle of a list.
#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <mutex>
#include <thread>

namespace qvtest {

class TerminalSimulator {
public:
    struct Received {
        QByteArray mpList;                  // without its final 0x1A
        QList<QByteArray> formulaTransfers; // one per "26", without the final 0x1A
        QByteArray lastDate, today;         // the journal request's two dates
        int disconnects = 0;
        QByteArray unexpected;              // bytes the terminal did not expect
    };

    TerminalSimulator();
    ~TerminalSimulator();
    TerminalSimulator(const TerminalSimulator&) = delete;
    TerminalSimulator& operator=(const TerminalSimulator&) = delete;

    // The device the program opens.
    QString device() const { return m_slave; }
    // The operator asks for a connection.
    void call();
    void setJournal(const QByteArray& journal);
    // XOFF on the first byte of the raw-material list, XON this many ms later.
    void setStall(int ms) { m_stallMs = ms; }
    // Fails once it has taken `bytes` bytes of the connection's list number
    // `list` (0: the first "16" or "26" after the call): closes its end of
    // the line for good, or holds XOFF for good.
    enum class Failure { HangUp, HoldXoff };
    void failInList(int list, int bytes, Failure how);
    Received received();
    void clear();

private:
    void run();
    void feed(char c);
    void send(const QByteArray& bytes);
    void listByte();

    std::atomic<int> m_master{-1};
    QString m_slave;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_stallMs{0};
    std::mutex m_mutex;
    Received m_received;
    QByteArray m_journal;
    enum class State { Idle, Menu, MPList, Formulas, ExpectSeven, LastDate, Today, WaitJournal, AfterJournal } m_state = State::Idle;
    QByteArray m_token;
    QByteArray m_lastDate;  // of the request under way
    bool m_stalled = false;
    int m_list = -1, m_listBytes = 0;
    int m_failList = -1, m_failBytes = 0;
    Failure m_failure = Failure::HangUp;
    bool m_hangUp = false;
};

}  // namespace qvtest
