#pragma once
// A private folder tree for one test: QUIVERTON_HOME, QUIVERTON_DATA and
// XDG_CONFIG_HOME (and XDG_RUNTIME_DIR) point inside it, and the process-wide paths follow.
// Restores the previous values on destruction.
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace qvtest {

class TempEnv {
public:
    TempEnv();
    ~TempEnv();
    QString root() const { return m_dir.path() + "/"; }
    QString home() const { return root() + "home/"; }     // AppPath
    QString data() const { return root() + "data/"; }     // DataPath
    QString config() const { return root() + "config/"; }
    // Writes a file (UTF-8 unless bytes are given), creating its folders.
    static void writeFile(const QString& path, const QByteArray& bytes);
    static QByteArray readFile(const QString& path);

private:
    QTemporaryDir m_dir;
    QByteArray m_saved[4];
    bool m_had[4];
    QString m_savedApp, m_savedCommon, m_savedData, m_savedCwd;
};

// Fixture with a TempEnv and a FakeUi.
class TempEnvTest : public ::testing::Test {
protected:
    TempEnv env;
};

}  // namespace qvtest
