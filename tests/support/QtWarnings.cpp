#include "QtWarnings.h"

#include <QList>
#include <QMutex>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace qvtest {

namespace {

// Messages of the platform, not of our code: the offscreen platform the tests
// run on lacks what a desktop has.
const QList<QRegularExpression>& allowed() {
    static const QList<QRegularExpression> list = {
        // The offscreen plugin has no window manager: raise(), size hints and
        // the like are notes that it drops them.
        QRegularExpression(QStringLiteral("^This plugin does not support ")),
        // PostgreSQL's driver frees a failed statement inside the transaction
        // that statement aborted; the server refuses until the rollback.
        QRegularExpression(QStringLiteral("^Unable to free statement: ERROR:  current transaction is aborted")),
    };
    return list;
}

struct Expectation {
    QString pattern;
    int seen = 0;
};

QMutex& lock() {
    static QMutex m;
    return m;
}
QList<Expectation*>& expectations() {
    static QList<Expectation*> list;
    return list;
}

QtMessageHandler previous = nullptr;

bool isAllowed(const QString& message) {
    for (const QRegularExpression& re : allowed())
        if (re.match(message).hasMatch()) return true;
    return false;
}

bool isExpected(const QString& message) {
    QMutexLocker guard(&lock());
    for (Expectation* e : expectations())
        if (message.contains(e->pattern)) {
            ++e->seen;
            return true;
        }
    return false;
}

void onMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    const bool bad = type == QtWarningMsg || type == QtCriticalMsg;
    if (bad && !isAllowed(message) && !isExpected(message) && ::testing::UnitTest::GetInstance()->current_test_info())
        ADD_FAILURE() << "Qt " << (type == QtWarningMsg ? "warning" : "critical") << ": " << message.toStdString();
    if (previous) previous(type, context, message);
}

}  // namespace

void FailTestsOnQtWarnings() { previous = qInstallMessageHandler(onMessage); }

ExpectQtWarning::ExpectQtWarning(const QString& pattern) : m_pattern(pattern) {
    QMutexLocker guard(&lock());
    expectations().append(new Expectation{pattern});
}

ExpectQtWarning::~ExpectQtWarning() {
    int seen = 0;
    {
        QMutexLocker guard(&lock());
        for (qsizetype i = expectations().size() - 1; i >= 0; --i) {
            Expectation* e = expectations()[i];
            if (e->pattern != m_pattern) continue;
            seen = e->seen;
            expectations().removeAt(i);
            delete e;
            break;
        }
    }
    if (seen == 0) ADD_FAILURE() << "expected a Qt warning containing: " << m_pattern.toStdString();
}

}  // namespace qvtest
