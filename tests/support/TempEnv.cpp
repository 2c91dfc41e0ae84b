#include "TempEnv.h"

#include "shell/AppState.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace qvtest {

static const char* const kVars[3] = {"QUIVERTON_HOME", "QUIVERTON_DATA", "XDG_CONFIG_HOME"};

TempEnv::TempEnv() {
    for (int i = 0; i < 3; ++i) {
        m_had[i] = qEnvironmentVariableIsSet(kVars[i]);
        m_saved[i] = qgetenv(kVars[i]);
    }
    QDir().mkpath(home());
    QDir().mkpath(data());
    QDir().mkpath(config());
    qputenv("QUIVERTON_HOME", home().toUtf8());
    qputenv("QUIVERTON_DATA", data().toUtf8());
    qputenv("XDG_CONFIG_HOME", config().toUtf8());
    m_savedCwd = QDir::currentPath();
    m_savedApp = KorvaneFunctions::AppPath;
    m_savedCommon = KorvaneFunctions::CommonPath;
    m_savedData = KorvaneFunctions::DataPath;
    KorvaneFunctions::AppPath = home();
    KorvaneFunctions::CommonPath = home() + "Common/";
    KorvaneFunctions::DataPath = data();
}

TempEnv::~TempEnv() {
    for (int i = 0; i < 3; ++i) {
        if (m_had[i]) qputenv(kVars[i], m_saved[i]);
        else qunsetenv(kVars[i]);
    }
    QDir::setCurrent(m_savedCwd);
    KorvaneFunctions::AppPath = m_savedApp;
    KorvaneFunctions::CommonPath = m_savedCommon;
    KorvaneFunctions::DataPath = m_savedData;
}

void TempEnv::writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) ADD_FAILURE() << "cannot write " << path.toStdString();
    f.write(bytes);
}

QByteArray TempEnv::readFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

}  // namespace qvtest
