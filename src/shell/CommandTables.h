#pragma once
// The command language's two word tables, as data: the interpreter's own
// maintenance words and prefixes (Exec), and the business words (AppExec).
// Words are written as the users type them and compared in folded form
// (FoldCommand). Each entry names its target in the command registry.
#include <QList>
#include <QString>
#include <QStringList>

namespace KorvaneMain {

enum class ExecAct {
    Form,          // the shared window, ShowForm
    AboutForm,     // the shared window, modeless, owned by the main window
    Procedure,     // a registered procedure without argument
    Help,          // F1 to the active window
    Beep,
    Stop,          // nothing at all
    Quit,          // unloads the main window
    OptimiseQuit,  // "optimiserbase", then "quitter"
};

struct ExecWord {
    QStringList words;
    ExecAct act;
    QString target;
};

enum class ExecPrefixAct {
    Procedure,     // a registered procedure given the text after the prefix
    LoadPlugin,
    UnloadPlugin,
};

struct ExecPrefix {
    QString prefix;  // lower case, ends with a blank
    ExecPrefixAct act;
    QString target;
};

// In the order they are tried.
const QList<ExecWord>& ExecWords();
const QList<ExecPrefix>& ExecPrefixes();

}  // namespace KorvaneMain

namespace KorvaneMain {

enum class AppAct {
    Inert,             // matched, runs nothing, says nothing
    Procedure,         // a registered procedure without argument
    ProcedureMode,     // a registered procedure given the mode letter
    SharedForm,        // ShowForm of the shared window
    NewForm,           // ShowChildForm of a new window
    NewFormModifier,   // a new window, its BtnModifier_Click, then ShowChildForm
    PlanningBoard,     // the shared board on the tab named by the argument, ShowChildForm
    ShowCommandLine,   // a box with the process command line
    Command,           // a command that asks first or builds a list (shelldb), given the argument
};

struct AppWord {
    QStringList words;
    AppAct act;
    QString target;    // what must be registered for the word to work
    QString argument;  // mode letter, tab key, kind...
    QString command = {};  // Command: the registered command that runs it
};

// In the order they are tried.
const QList<AppWord>& AppWords();

// The two prefixes tried after the words (command text in lower case).
inline const QString IdePrefix = QStringLiteral("ide ");
inline const QString StatsCommandesPrefix = QStringLiteral("imprimerstatscommandes ");
// The registered command that reads that prefix's arguments (whole command text).
inline const QString StatsCommandesCommand = QStringLiteral("StatsCommandesCommand");

}  // namespace KorvaneMain
