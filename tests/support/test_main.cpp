// Test entry point: offscreen Qt, one QApplication, scripted UI services,
// shipped files taken from the source tree, and Qt warnings as failures.
#include "FakeServices.h"
#include "FakeUi.h"
#include "QtWarnings.h"
#include "base/AppState.h"
#include "base/ErrorHandler.h"
#include "data/LockCheck.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryFile>
#include <gtest/gtest.h>

namespace {
// Every test starts on a French workstation, whatever an earlier test in the
// same process left (some procedures read the separator from the locale).
class FrenchSeparator : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { KorvaneFunctions::DecimalSeparator = QStringLiteral(","); }
};

// Each test starts with no transaction or action open for the row-lock checker.
class LockCheckReset : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { KorvaneData::lockcheck::Reset(); }
};

// The smallest screen the program is used on: windows must fit it.
// QV_TEST_SCREEN ("1280x1024") gives another one, for the tests run on both.
QByteArray smallScreenPlatform(QTemporaryFile& config) {
    if (!config.open()) return "offscreen";
    int width = 1366, height = 768;
    const QStringList asked = qEnvironmentVariable("QV_TEST_SCREEN").split(QLatin1Char('x'));
    if (asked.size() == 2 && asked[0].toInt() > 0 && asked[1].toInt() > 0) {
        width = asked[0].toInt();
        height = asked[1].toInt();
    }
    config.write(QStringLiteral(R"({"screens": [{"name": "offscreen", "x": 0, "y": 0, "width": %1, "height": %2,
                      "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                     .arg(width)
                     .arg(height)
                     .toLatin1());
    config.flush();
    return "offscreen:configfile=" + QFile::encodeName(config.fileName());
}
}  // namespace

int main(int argc, char** argv) {
    QTemporaryFile screen(QDir::temp().filePath(QStringLiteral("qv-screen-XXXXXX.json")));
    qputenv("QT_QPA_PLATFORM", smallScreenPlatform(screen));
    QApplication app(argc, argv);
    KorvaneFunctions::ShippedPath = QStringLiteral(QV_SOURCE_SHARE_DIR "/");
    KorvaneFunctions::DecimalSeparator = QStringLiteral(",");
    // Error reports go to a closed loopback port unless a test points them elsewhere.
    qvtest::FakeErrorReport closedPort;
    closedPort.wsUrl = [](const QString& path) { return QStringLiteral("http://127.0.0.1:9/") + path; };
    qvtest::ScopedService reports(KorvaneFunctions::services::errorReport, &closedPort);
    // Boxes never block a test: the fake answers with the default button.
    KorvaneFunctions::SetUi(std::make_unique<qvtest::FakeUi>());
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new FrenchSeparator);
    // A save that breaks a rule of several workstations fails the test that ran
    // it (QV_LOCKCHECK=0 runs without the checker, to time what it costs).
    if (qEnvironmentVariable("QV_LOCKCHECK") != QLatin1String("0"))
        KorvaneData::lockcheck::Enable([](const KorvaneData::lockcheck::Violation& v) { ADD_FAILURE() << qPrintable(KorvaneData::lockcheck::Describe(v)); });
    ::testing::UnitTest::GetInstance()->listeners().Append(new LockCheckReset);
    // A Qt warning from our code fails the test that caused it.
    qvtest::FailTestsOnQtWarnings();
    return RUN_ALL_TESTS();
}
