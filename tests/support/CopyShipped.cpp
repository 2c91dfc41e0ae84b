/*
 * Runs the copy script in a separate cmake process and reports its error output as a test failure.
 */
#include "CopyShipped.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace qvtest {

bool CopyShipped(const QString& source, const QString& dest) {
    QProcess p;
    p.start(QStringLiteral("cmake"), {"-DSOURCE=" + source, "-DDEST=" + dest, "-P",
                                      QStringLiteral(QV_SOURCE_DIR "/cmake/CopyShipped.cmake")});
    // waitForFinished is also false when cmake could not start or took over a minute.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << "copy of the shipped files failed: " << p.readAllStandardError().toStdString();
        return false;
    }
    return true;
}

}  // namespace qvtest
