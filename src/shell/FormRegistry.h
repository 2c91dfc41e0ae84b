#pragma once
// The program's loaded windows, in the order they were loaded. Each window
// registers itself when it is created; a destroyed window leaves the list on
// its own.
#include <QList>

class QWidget;

namespace KorvaneMain {

class FormRegistry {
public:
    static void add(QWidget* form);
    static void remove(QWidget* form);
    // Loaded windows, first loaded first.
    static QList<QWidget*> forms();
    static qint32 count();
};

// Ends the process with the exit code: leaves the running event loop, or exits
// at once when none runs (the program's ShellServices::EndProcess).
void EndProcess(int exitCode);

}  // namespace KorvaneMain
