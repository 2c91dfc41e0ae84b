#pragma once
// Every Qt warning or critical message fails the running test, unless it is
// the platform's own (see the allow-list in QtWarnings.cpp) or the test said
// it expects it:
//
//   qvtest::ExpectQtWarning expected("QSqlDatabasePrivate::removeDatabase");
//   ...                               // the warning is provoked here
//   // at the end of the scope: a failure if no such warning came
#include <QString>

namespace qvtest {

// Installs the message handler that turns warnings into test failures.
void FailTestsOnQtWarnings();

class ExpectQtWarning {
public:
    explicit ExpectQtWarning(const QString& pattern);
    ~ExpectQtWarning();
    ExpectQtWarning(const ExpectQtWarning&) = delete;
    ExpectQtWarning& operator=(const ExpectQtWarning&) = delete;

private:
    QString m_pattern;
};

}  // namespace qvtest
