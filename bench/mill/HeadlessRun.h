#pragma once
// What a benchmark process needs to run the program's code without anyone
// at the screen: a private data folder, scripted boxes, and error reports
// sent to a closed loopback port instead of the maker's web service.
#include "FakeServices.h"
#include "FakeUi.h"
#include "TempEnv.h"

#include <memory>

namespace qvbench {

class HeadlessRun {
public:
    HeadlessRun() {
        KorvaneFunctions::SetUi(std::make_unique<qvtest::FakeUi>());
        m_closedPort.wsUrl = [](const QString& path) { return QStringLiteral("http://127.0.0.1:9/") + path; };
    }

private:
    qvtest::TempEnv m_env;
    qvtest::FakeErrorReport m_closedPort;
    qvtest::ScopedService<KorvaneFunctions::ErrorReportServices> m_reports{KorvaneFunctions::services::errorReport, &m_closedPort};
};

}  // namespace qvbench
