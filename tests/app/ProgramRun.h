#pragma once
// The built program run as a separate process with no display at all, as a
// scheduled job runs it: its exit code, its output and its log read back. A
// run that does not end in time is killed and reported as not ended.
#include "TempEnv.h"
#include "base/ErrorHandler.h"
#include "data/Connection.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

namespace qvtest {

struct ProgramOutcome {
    bool ended = false;
    int code = -1;
    QString log;
    QString output;  // what the program wrote to its standard streams
};

// The test's own connection is closed first: the program works on the same database.
inline ProgramOutcome RunProgram(const QStringList& args) {
    KorvaneData::Disconnect();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) environment.remove(name);
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(QStringLiteral(QV_PROGRAM), args);
    ProgramOutcome r;
    EXPECT_TRUE(program.waitForStarted(10000)) << program.errorString().toStdString();
    r.ended = program.waitForFinished(120000);
    if (!r.ended) {
        program.kill();
        program.waitForFinished(10000);
    }
    r.code = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    r.output = QString::fromLocal8Bit(program.readAll());
    r.log = QString::fromUtf8(TempEnv::readFile(KorvaneFunctions::AppLogPath()));
    return r;
}

}  // namespace qvtest
