#pragma once
// A shell that records the programs started and the files opened instead of
// running them, a clock whose waits take no time, and a PATH of chosen
// (empty, executable) programs.
//
//   qvtest::ScopedFakeShell shell;
//   KorvaneMain::Exec("eteindre");
//   EXPECT_EQ(shell->calls(), QStringList({"start:systemctl|poweroff"}));
#include "shell/Platform.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace qvtest {

class FakeShell : public qv::Shell {
public:
    // What start and startIn answer, and the exit code a waited program gives.
    bool startResult = true;
    int exitCode = 0;
    bool openResult = true;

    // "open:file", "start:program|arg|arg" ("wait:" when waited for),
    // "startIn:program|arg|arg@folder".
    QStringList calls() const { return m_calls; }

    bool open(const QString& fileOrUrl) override {
        m_calls << QStringLiteral("open:") + fileOrUrl;
        return openResult;
    }
    bool start(const QString& program, const QStringList& arguments, bool wait, int* code) override {
        m_calls << (wait ? QStringLiteral("wait:") : QStringLiteral("start:")) + (QStringList{program} + arguments).join(QLatin1Char('|'));
        if (wait && code) *code = exitCode;
        return startResult;
    }
    bool startIn(const QString& program, const QStringList& arguments, const QString& folder) override {
        m_calls << QStringLiteral("startIn:") + (QStringList{program} + arguments).join(QLatin1Char('|')) + QLatin1Char('@') + folder;
        return startResult;
    }

private:
    QStringList m_calls;
};

// Waits end at once: the clock moves on by the time asked.
class InstantClock : public qv::Clock {
public:
    qint64 ticks() const override { return m_ticks; }
    void sleep(int ms, bool) const override { m_ticks += qMax(ms, 1); }

private:
    mutable qint64 m_ticks = 0;
};

class ScopedFakeShell {
public:
    ScopedFakeShell() {
        auto shell = std::make_unique<FakeShell>();
        m_shell = shell.get();
        m_previousShell = qv::SetShell(std::move(shell));
        m_previousClock = qv::SetClock(std::make_unique<InstantClock>());
    }
    ~ScopedFakeShell() {
        qv::SetShell(std::move(m_previousShell));
        qv::SetClock(std::move(m_previousClock));
    }
    FakeShell* operator->() { return m_shell; }

private:
    FakeShell* m_shell;
    std::unique_ptr<qv::Shell> m_previousShell;
    std::unique_ptr<qv::Clock> m_previousClock;
};

// PATH holds only a folder with the given programs (empty executable files).
class ScopedPath {
public:
    explicit ScopedPath(const QStringList& programs) : m_saved(qgetenv("PATH")) {
        for (const QString& p : programs) {
            QFile f(m_dir.path() + QLatin1Char('/') + p);
            if (f.open(QIODevice::WriteOnly)) f.write("#!/bin/sh\n");
            f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        qputenv("PATH", QFile::encodeName(m_dir.path()));
    }
    ~ScopedPath() { qputenv("PATH", m_saved); }
    QString folder() const { return m_dir.path() + QLatin1Char('/'); }

private:
    QTemporaryDir m_dir;
    QByteArray m_saved;
};

}  // namespace qvtest
