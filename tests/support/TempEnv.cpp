/*
 * Redirects the program's folders, through environment variables and the process-wide paths, into
 * a temporary tree for the object's lifetime. The constructor saves each old value before
 * replacing it and the destructor puts it back, so nested objects must end in reverse order.
 */
#include "TempEnv.h"

#include "base/AppState.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace qvtest {

static const char* const kVars[4] = {"QUIVERTON_HOME", "QUIVERTON_DATA", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"};

TempEnv::TempEnv() {
    for (int i = 0; i < 4; ++i) {
        // qgetenv gives the same empty result for an unset and an empty variable, so this flag
        // tells them apart.
        m_had[i] = qEnvironmentVariableIsSet(kVars[i]);
        m_saved[i] = qgetenv(kVars[i]);
    }
    QDir().mkpath(home());
    QDir().mkpath(data());
    QDir().mkpath(config());
    qputenv("QUIVERTON_HOME", home().toUtf8());
    qputenv("QUIVERTON_DATA", data().toUtf8());
    qputenv("XDG_CONFIG_HOME", config().toUtf8());
    // Per-user temporary files (print jobs) stay inside the test's tree too.
    QDir().mkpath(root() + "run");
    // Qt expects a runtime directory open to its owner alone.
    QFile::setPermissions(root() + "run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", (root() + "run").toUtf8());
    m_savedCwd = QDir::currentPath();
    m_savedApp = KorvaneFunctions::AppPath;
    m_savedCommon = KorvaneFunctions::CommonPath;
    m_savedData = KorvaneFunctions::DataPath;
    KorvaneFunctions::AppPath = home();
    KorvaneFunctions::CommonPath = home() + "Common/";
    KorvaneFunctions::DataPath = data();
}

TempEnv::~TempEnv() {
    for (int i = 0; i < 4; ++i) {
        if (m_had[i]) qputenv(kVars[i], m_saved[i]);
        else qunsetenv(kVars[i]);
    }
    // Leaves the tree before m_dir, destroyed after this body, removes it.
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
    // A file that cannot be opened reads like an empty one.
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

}  // namespace qvtest
