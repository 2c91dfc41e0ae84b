/*
 * Keeps one process-wide list of loaded windows as guarded pointers, and ends the process through
 * the event loop when one is running.
 */
#include "shell/FormRegistry.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QWidget>

#include <cstdlib>

namespace KorvaneMain {

namespace {

// Entries whose window has been destroyed are dropped at each call, so callers meet no null
// pointer.
QList<QPointer<QWidget>>& loaded() {
    static QList<QPointer<QWidget>> list;
    list.removeIf([](const QPointer<QWidget>& p) { return p.isNull(); });
    return list;
}

}  // namespace

void FormRegistry::add(QWidget* form) {
    if (!form || loaded().contains(form)) return;
    loaded().append(form);
}

void FormRegistry::remove(QWidget* form) {
    loaded().removeIf([form](const QPointer<QWidget>& p) { return p.data() == form; });
}

QList<QWidget*> FormRegistry::forms() {
    QList<QWidget*> out;
    for (const QPointer<QWidget>& p : loaded()) out.append(p.data());
    return out;
}

qint32 FormRegistry::count() { return qint32(loaded().size()); }

void EndProcess(int exitCode) {
    // Inside a running loop, exit() only asks it to return, so code after this call still runs.
    if (QCoreApplication::instance() && QThread::currentThread()->loopLevel() > 0)
        QCoreApplication::exit(exitCode);
    else
        std::exit(exitCode);
}

}  // namespace KorvaneMain
