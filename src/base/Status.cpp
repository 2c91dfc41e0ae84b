/*
 * Passes status bar requests to the shell service when one is installed and drops them otherwise.
 * LongWork adds a way to interrupt a long loop: it filters the application's events, and the loop
 * calls Stopped() or StoppedAt(), which process pending events so that an Escape can reach the
 * filter. The filter only sets a flag; the loop has to test the result and leave by itself.
 */
#include "base/Status.h"

#include "base/Services.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>

namespace KorvaneFunctions {

void StatusText(const QString& text, qint32 icon, int durationMs) {
    if (ShellServices* shell = services::shell.get()) shell->StatusText(text, icon, durationMs);
}

void StatusIcon(qint32 icon) {
    if (ShellServices* shell = services::shell.get()) shell->StatusIcon(icon);
}

// The clamped value is written back to the caller even when no shell is installed.
void StatusProgress(double& percent) {
    if (!(percent >= 0)) percent = 0;  // NaN too
    if (percent > 100) percent = 100;
    if (ShellServices* shell = services::shell.get()) shell->StatusProgress(percent);
}

void StatusNormal() {
    if (ShellServices* shell = services::shell.get()) shell->StatusNormal();
}

void StatusPlugin(const QString& text) {
    if (ShellServices* shell = services::shell.get()) shell->StatusPlugin(text);
}

void ShowComment(const QString& text) {
    if (ShellServices* shell = services::shell.get()) shell->ShowComment(text);
}

void StatusRepaint() {
    if (ShellServices* shell = services::shell.get()) shell->StatusRepaint();
}

// A filter on the application object sees events before the object they are meant for, so input to
// every window passes through eventFilter first.
LongWork::LongWork() {
    if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
}

LongWork::~LongWork() {
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

bool LongWork::Stopped() {
    // The timer is invalid until the first call, which therefore polls at once. It restarts after
    // the events are handled, so their own duration does not count in the 100 ms.
    if (!m_polled.isValid() || m_polled.elapsed() >= 100) {
        if (QCoreApplication::instance()) QCoreApplication::processEvents();
        m_polled.start();
    }
    // The message is given once, though later calls keep returning true.
    if (m_stopped && !m_said) {
        m_said = true;
        StatusText(QStringLiteral("Interrompu à la demande de l'utilisateur"), IconError1, 5000);
    }
    return m_stopped;
}

bool LongWork::StoppedAt(qint64 done, qint64 count, qint64 every) {
    // With every = 50 and count = 120, items 50, 100 and 120 get through. The others return false
    // without looking at the flag, so Escape takes effect at the next reported item. The modulo
    // requires every to be non-zero.
    if (done % every != 0 && done != count) return false;
    double percent = double(done) * 100 / double(count);
    StatusProgress(percent);
    return Stopped();
}

bool LongWork::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) m_stopped = true;
        // Returning true drops the event, whichever key it was.
        return true;
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
        return true;
    // A close() called by the program is not spontaneous and goes through.
    case QEvent::Close:
        // The window manager's close waits for the work: the user can stop it.
        return event->spontaneous();
    default:
        return QObject::eventFilter(watched, event);
    }
}

}  // namespace KorvaneFunctions
