#pragma once
// Process-wide settings changed for one scope and put back after it: an
// environment variable, the workstation's decimal separator.
//
//   qvtest::ScopedEnv tmp{"TMPDIR", QFile::encodeName(folder)};
//   qvtest::ScopedSeparator dot(QStringLiteral("."));
#include "base/AppState.h"

#include <QByteArray>
#include <QString>

namespace qvtest {

// Points an environment variable elsewhere; unsets it again when it was unset.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const QByteArray& value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_saved(qgetenv(name)) {
        qputenv(name, value);
    }
    ~ScopedEnv() {
        if (m_had) qputenv(m_name.constData(), m_saved);
        else qunsetenv(m_name.constData());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    QByteArray m_name;
    bool m_had;
    QByteArray m_saved;
};

// Sets the workstation's decimal separator.
class ScopedSeparator {
public:
    explicit ScopedSeparator(const QString& s) : m_saved(KorvaneFunctions::DecimalSeparator) {
        KorvaneFunctions::DecimalSeparator = s;
    }
    ~ScopedSeparator() { KorvaneFunctions::DecimalSeparator = m_saved; }
    ScopedSeparator(const ScopedSeparator&) = delete;
    ScopedSeparator& operator=(const ScopedSeparator&) = delete;

private:
    QString m_saved;
};

}  // namespace qvtest
