#pragma once
// The built program run as a process of its own, as a scheduled job runs it:
// no display at all, the test's folders and settings.
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace qvtest {

struct ProgramRun {
    bool ended = false;
    int code = -1;   // -1 when it did not end normally
    QString output;  // what it wrote to its standard streams
};

// A run that does not end in time is killed and reported as not ended.
inline ProgramRun RunProgram(const QStringList& args) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) environment.remove(name);
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(QStringLiteral(QV_PROGRAM), args);
    ProgramRun r;
    EXPECT_TRUE(program.waitForStarted(10000)) << program.errorString().toStdString();
    r.ended = program.waitForFinished(120000);
    if (!r.ended) {
        program.kill();
        program.waitForFinished(10000);
    }
    r.code = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    r.output = QString::fromLocal8Bit(program.readAll());
    return r;
}

}  // namespace qvtest
