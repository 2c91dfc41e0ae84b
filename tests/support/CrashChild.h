#pragma once
// A process to kill (SIGKILL) part-way through its work: this same test
// program, running one of its disabled tests, with variables added to its
// environment. The disabled test is the child's work; the test that starts it
// chooses when to kill it and checks what the kill left.
//
//   TEST(DISABLED_BackupCrashChild, WritesTheDatabaseArchive) { ... }
//   qvtest::CrashChild child("DISABLED_BackupCrashChild.*", {{"QV_CRASH_ROOT", root}});
//   ... wait for the moment ...
//   child.kill();
#include <QCoreApplication>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QThread>
#include <cstdio>
#include <functional>
#include <memory>
#include <signal.h>

namespace qvtest {

class CrashChild {
public:
    CrashChild(const QString& testFilter, const QMap<QString, QString>& variables) {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        for (auto it = variables.cbegin(); it != variables.cend(); ++it) e.insert(it.key(), it.value());
        m_process.setProcessEnvironment(e);
        m_process.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--gtest_also_run_disabled_tests"), QStringLiteral("--gtest_filter=") + testFilter});
        m_started = m_process.waitForStarted(10000);
    }
    ~CrashChild() { kill(); }
    CrashChild(const CrashChild&) = delete;
    CrashChild& operator=(const CrashChild&) = delete;

    bool started() const { return m_started; }
    bool running() {
        // The state follows the process's end only once its events are seen.
        if (m_process.state() == QProcess::Running) m_process.waitForFinished(0);
        return m_process.state() == QProcess::Running;
    }
    qint64 pid() const { return m_process.processId(); }
    // Waits (at most timeoutMs) for a line the child wrote on its standard output.
    bool waitForLine(const QByteArray& line, int timeoutMs) {
        for (;;) {
            // running() may already have read the line into the buffer: a
            // wait for more output would then wait in vain.
            const bool alive = running();
            m_seen += m_process.readAllStandardOutput();
            if (m_seen.contains(line + '\n')) return true;
            if (!alive || !m_process.waitForReadyRead(timeoutMs)) return false;
        }
    }
    // What it wrote on its standard output so far (for a failure's message).
    QByteArray output() {
        m_seen += m_process.readAllStandardOutput();
        return m_seen;
    }
    // No chance to finish what it was doing: SIGKILL, then its end is awaited.
    void kill() {
        if (!running()) return;
        ::kill(pid_t(m_process.processId()), SIGKILL);
        m_process.waitForFinished(10000);
    }

private:
    QProcess m_process;
    QByteArray m_seen;
    bool m_started = false;
};

// In the child: a line on its standard output, for the parent's waitForLine.
inline void SayToParent(const char* line) {
    std::puts(line);
    std::fflush(stdout);
}

// In the child, a hook for its work's steps: at the n-th call it says
// "stopped" and waits to be killed.
inline std::function<void()> StopAtCall(int n) {
    auto calls = std::make_shared<int>(0);
    return [calls, n] {
        if (++*calls != n) return;
        SayToParent("stopped");
        QThread::sleep(60);
    };
}

}  // namespace qvtest
