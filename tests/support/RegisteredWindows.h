#pragma once
// Every window a command word opens, opened as its command opens it and
// shown; the walk passes over procedures and over windows that close
// themselves at once (nothing to pick on a fresh site). The body owns the
// window: it closes or deletes it.
#include "shell/CommandRegistry.h"
#include "shell/WindowProcs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QWidget>

namespace qvtest {

template <class Body>
void ForEachRegisteredWindow(Body&& body) {
    for (const QString& name : KorvaneMain::CommandRegistry::names()) {
        QPointer<QWidget> window;
        try {
            window = KorvaneMain::CommandRegistry::newForm(name);
        } catch (...) {
            continue;  // a procedure, not a window
        }
        if (!window) continue;
        SCOPED_TRACE(name.toStdString());
        KorvaneMain::ShowForm(window);
        QApplication::processEvents();
        if (!window || !window->isVisible()) continue;
        body(name, window);
    }
}

}  // namespace qvtest
