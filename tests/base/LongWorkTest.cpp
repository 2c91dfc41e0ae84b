// A long list or report stops on Escape, and nothing else the user does runs
// in the middle of it.
#include "base/Status.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QThread>
#include <gtest/gtest.h>

namespace {

void press(QWidget* w, Qt::Key key) {
    QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier));
    QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier));
}

void click(QWidget* w) {
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    QCoreApplication::postEvent(w, new QMouseEvent(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton,
                                                   Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(w, new QMouseEvent(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton,
                                                   Qt::NoButton, Qt::NoModifier));
}

TEST(LongWork, EscapeStopsItAndOtherInputWaitsForNothing) {
    QPushButton button(QStringLiteral("Supprimer"));
    button.resize(120, 30);
    button.show();
    int clicked = 0;
    QObject::connect(&button, &QPushButton::clicked, [&] { ++clicked; });
    {
        KorvaneFunctions::LongWork work;
        EXPECT_FALSE(work.Stopped());
        click(&button);
        press(&button, Qt::Key_Space);
        press(&button, Qt::Key_A);
        EXPECT_FALSE(work.Stopped());
        EXPECT_EQ(clicked, 0) << "a click ran a handler in the middle of the work";
        press(&button, Qt::Key_Escape);
        // Polled at most every 100 ms: asked until it has looked.
        bool stopped = false;
        for (int i = 0; i < 50 && !stopped; ++i) {
            stopped = work.Stopped();
            if (!stopped) QThread::msleep(10);
        }
        EXPECT_TRUE(stopped);
        EXPECT_TRUE(work.Stopped()) << "stays stopped";
    }
    // Once the work is over, input goes where it always did.
    click(&button);
    QCoreApplication::processEvents();
    EXPECT_EQ(clicked, 1);
}

}  // namespace
