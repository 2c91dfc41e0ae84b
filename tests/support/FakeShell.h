#pragma once
// A shell that records the programs started and the files opened instead of
// running them, and a PATH of chosen (empty, executable) programs.
//
//   qvtest::ScopedFakeShell shell;
//   KorvaneMain::Exec("eteindre");
//   EXPECT_EQ(shell->calls(), QStringList({"start:systemctl|poweroff"}));
#include "FixedClock.h"
#include "ScopedState.h"
#include "base/Platform.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace qvtest {

class FakeShell : public KorvaneFunctions::Shell {
public:
    // What start and startIn answer, and the exit code a waited program gives.
    bool startResult = true;
    int exitCode = 0;
    bool openResult = true;
    // Programs really run (the calls are still recorded); only opening is faked.
    bool realStarts = false;

    // The files and URLs opened, in order.
    QStringList opened;

    // "open:file", "start:program|arg|arg" ("wait:" when waited for),
    // "startIn:program|arg|arg@folder".
    QStringList calls() const { return m_calls; }

    bool open(const QString& fileOrUrl) override {
        m_calls << QStringLiteral("open:") + fileOrUrl;
        opened << fileOrUrl;
        return openResult;
    }
    bool start(const QString& program, const QStringList& arguments, bool wait, int* code) override {
        m_calls << (wait ? QStringLiteral("wait:") : QStringLiteral("start:")) + (QStringList{program} + arguments).join(QLatin1Char('|'));
        if (realStarts) return KorvaneFunctions::Shell::start(program, arguments, wait, code);
        if (wait && code) *code = exitCode;
        return startResult;
    }
    bool startIn(const QString& program, const QStringList& arguments, const QString& folder) override {
        m_calls << QStringLiteral("startIn:") + (QStringList{program} + arguments).join(QLatin1Char('|')) + QLatin1Char('@') + folder;
        if (realStarts) return KorvaneFunctions::Shell::startIn(program, arguments, folder);
        return startResult;
    }

private:
    QStringList m_calls;
};

// Puts a FakeShell in place for a scope; by default with an InstantClock too,
// so that waiting for a program takes no time.
class ScopedFakeShell {
public:
    enum class Waits { Instant, Real };

    explicit ScopedFakeShell(Waits waits = Waits::Instant) {
        auto shell = std::make_unique<FakeShell>();
        m_shell = shell.get();
        m_previousShell = KorvaneFunctions::SetShell(std::move(shell));
        if (waits == Waits::Instant) m_clock.set(std::make_unique<InstantClock>());
    }
    ~ScopedFakeShell() { KorvaneFunctions::SetShell(std::move(m_previousShell)); }
    ScopedFakeShell(const ScopedFakeShell&) = delete;
    ScopedFakeShell& operator=(const ScopedFakeShell&) = delete;

    FakeShell* operator->() { return m_shell; }
    FakeShell& operator*() { return *m_shell; }

private:
    FakeShell* m_shell;
    std::unique_ptr<KorvaneFunctions::Shell> m_previousShell;
    ScopedClock m_clock;
};

// PATH holds only a folder with the given programs (empty executable files).
class ScopedPath {
public:
    explicit ScopedPath(const QStringList& programs) : m_path("PATH", make(m_dir, programs)) {}
    QString folder() const { return m_dir.path() + QLatin1Char('/'); }

private:
    // Writes the programs; gives the folder as PATH.
    static QByteArray make(const QTemporaryDir& dir, const QStringList& programs) {
        for (const QString& p : programs) {
            QFile f(dir.path() + QLatin1Char('/') + p);
            if (f.open(QIODevice::WriteOnly)) f.write("#!/bin/sh\n");
            f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        return QFile::encodeName(dir.path());
    }

    QTemporaryDir m_dir;
    ScopedEnv m_path;
};

}  // namespace qvtest
