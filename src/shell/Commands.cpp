/*
 * Runs the commands given as text. Exec looks for the folded text among the interpreter's words,
 * then tries its prefixes, and hands the rest to AppExec, which does the same with the business
 * words and its own two prefixes. The entry found gives an action and usually a target name, which
 * Available checks in the registry before the window is opened or the procedure called. Arguments
 * are cut from the text as typed, because folding loses case and blanks. A command nobody knows
 * ends in a beep and a status message, or in an error when there is no one to answer.
 */
#include "shell/Commands.h"

#include "base/AppState.h"
#include "shell/CommandRegistry.h"
#include "shell/CommandTables.h"
#include "base/ErrorHandler.h"
#include "shell/FrmImport.h"
#include "shell/FrmKorvaneMain.h"
#include "shell/Plugins.h"
#include "shell/PromptedCommands.h"
#include "shell/StatusBar.h"
#include "shell/Startup.h"
#include "base/TextUtils.h"
#include "base/UiServices.h"
#include "shell/WindowProcs.h"

#include <QApplication>
#include <QDialog>
#include <QHash>
#include <QKeyEvent>
#include <QTabBar>

using KorvaneFunctions::Propagate;
using KorvaneFunctions::Trap;
using KorvaneMain::CommandRegistry;

namespace {

const QString kAllowed = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ");

// Word → entry, folded, built once from a table.
template <typename Entry>
QHash<QString, const Entry*> indexWords(const QList<Entry>& table) {
    // Holds the addresses of the table's entries, so the table must outlive the index and stay
    // unchanged.
    QHash<QString, const Entry*> index;
    for (const Entry& e : table)
        for (const QString& w : e.words) {
            const QString key = KorvaneMain::FoldCommand(w);
            if (!index.contains(key)) index.insert(key, &e);  // the first entry wins
        }
    return index;
}

// Null when no entry has the word. The index is built at the first call and kept.
const KorvaneMain::ExecWord* findExecWord(const QString& folded) {
    static const QHash<QString, const KorvaneMain::ExecWord*> index = indexWords(KorvaneMain::ExecWords());
    return index.value(folded);
}

const KorvaneMain::AppWord* findAppWord(const QString& folded) {
    static const QHash<QString, const KorvaneMain::AppWord*> index = indexWords(KorvaneMain::AppWords());
    return index.value(folded);
}

// F1 to the window that has the focus, as a key typed there.
void sendHelpKey() {
    QWidget* target = QApplication::focusWidget();
    if (!target) target = QApplication::activeWindow();
    if (!target) target = FrmKorvaneMain::instance();
    if (!target) return;
    // The event queue takes ownership of both events and deletes them; they are delivered once
    // control is back in the event loop, not during this call.
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier));
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, Qt::Key_F1, Qt::NoModifier));
}

void showOwnedByMain(QWidget* window) {
    // setParent hides the window and replaces its flags, so the flags are passed again, with
    // Qt::Window to keep it a window of its own, and show must come after.
    if (FrmKorvaneMain* main = FrmKorvaneMain::instance(); main && window->parentWidget() != main)
        window->setParent(main, window->windowFlags() | Qt::Window);
    window->show();
    window->raise();
    window->activateWindow();
}

void runExecWord(const KorvaneMain::ExecWord& e) {
    using A = KorvaneMain::ExecAct;
    // A first pass for the acts that need a registered target; the others use none and must not be
    // stopped by the check.
    switch (e.act) {
    case A::Form:
    case A::AboutForm:
    case A::Procedure:
        if (!KorvaneMain::Available(e.target)) return;
        break;
    default: break;
    }
    switch (e.act) {
    case A::Form: KorvaneMain::ShowForm(CommandRegistry::sharedForm(e.target)); break;
    case A::AboutForm: showOwnedByMain(CommandRegistry::sharedForm(e.target)); break;
    // The empty argument list asks for a procedure without argument; a target registered with
    // arguments raises a type mismatch.
    case A::Procedure: CommandRegistry::callNamed<>(e.target); break;
    case A::Help: sendHelpKey(); break;
    case A::Beep: KorvaneFunctions::DoBeep(); break;
    case A::Stop: break;
    case A::Quit:
        if (FrmKorvaneMain* main = FrmKorvaneMain::instance()) main->close();
        break;
    case A::OptimiseQuit:
        // Both steps go back through Exec as if typed. An error raised by the first leaves before
        // the second, so the program then stays open.
        KorvaneMain::Exec(QStringLiteral("optimiserbase"));
        KorvaneMain::Exec(QStringLiteral("quitter"));
        break;
    }
}

void runExecPrefix(const KorvaneMain::ExecPrefix& p, const QString& argument) {
    using A = KorvaneMain::ExecPrefixAct;
    switch (p.act) {
    case A::Procedure:
        // The type is spelled out because it must match the stored one; deduced from the argument,
        // it would not reach the cast.
        if (KorvaneMain::Available(p.target))
            CommandRegistry::callNamed<const QString&>(p.target, argument);
        break;
    case A::LoadPlugin: KorvaneMain::LoadPlugin(argument); break;
    case A::UnloadPlugin: KorvaneMain::UnloadPlugin(argument); break;
    }
}

// Selects the board's tab whose key is given; its handler shows that page.
void selectBoardTab(QWidget* board, const QString& key) {
    auto* tabs = board->findChild<QTabBar*>(QStringLiteral("Btns"));
    if (tabs)
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabData(i).toString() == key) {
                tabs->setCurrentIndex(i);
                return;
            }
    // Reached both when the tab bar is missing and when no tab has the key.
    KorvaneFunctions::Raise(35601, QStringLiteral("Élément introuvable (Btns : ") + key + QLatin1Char(')'));
}

void runAppWord(const KorvaneMain::AppWord& e) {
    using namespace KorvaneMain;
    using A = AppAct;
    // These two need no target, so they are settled before the availability check.
    switch (e.act) {
    case A::Inert: return;
    case A::ShowCommandLine: KorvaneFunctions::MsgBox(KorvaneFunctions::ProcessCommandLine); return;
    default: break;
    }
    if (!Available(e.target)) return;
    switch (e.act) {
    case A::Inert:
    case A::ShowCommandLine: break;
    case A::Procedure: CommandRegistry::callNamed<>(e.target); break;
    case A::ProcedureMode: CommandRegistry::callNamed<const QString&>(e.target, e.argument); break;
    case A::SharedForm: KorvaneMain::ShowForm(CommandRegistry::sharedForm(e.target)); break;
    case A::NewForm: KorvaneMain::ShowChildForm(CommandRegistry::newForm(e.target)); break;
    case A::NewFormModifier: OpenWithModifier(e.target); break;
    case A::PlanningBoard: {
        QWidget* board = CommandRegistry::sharedForm(e.target);
        // The tab is chosen before the board is shown; an unknown key raises an error here, and
        // the board is not brought up.
        selectBoardTab(board, e.argument);
        KorvaneMain::ShowChildForm(board);
        break;
    }
    case A::Command:
        // Two names must be registered for such a word: the target, checked above, and the command
        // that is actually run.
        if (Available(e.command)) CommandRegistry::callNamed<const QString&>(e.command, e.argument);
        break;
    }
}

// The weighing terminal's own commands ("ide " prefix); no when it has none.
bool terminalCommand(const QString& argument) {
    // Without the terminal window the answer is no, but a terminal lacking a PluginExec that
    // returns bool raises error 438.
    QWidget* terminal = KorvaneMain::GetFrmByName(QStringLiteral("VIv200"));
    return terminal && KorvaneMain::CallByNameBool(terminal, "PluginExec", argument);
}

}  // namespace

namespace KorvaneMain {

// The same folding is applied to the table's words and to the typed text: "Imprimer Stocks" and
// "imprimerstocks" both become "imprimerstocks".
QString FoldCommand(const QString& command) {
    return KorvaneFunctions::UCleanNoSpace(command, kAllowed).toLower().remove(QLatin1Char(' '));
}

void Exec(const QString& command) {
    Trap("KorvaneMain.Exec", Propagate, {command}, [&] {
        if (command.isEmpty()) return;
        const QString folded = FoldCommand(command);
        // A text made up only of characters that folding drops, such as "---", does nothing and
        // gives no message.
        if (folded.isEmpty()) return;
        // Whole words go first: a text that folds to one of them never reaches the prefixes.
        if (const ExecWord* word = findExecWord(folded)) {
            runExecWord(*word);
            return;
        }
        // Prefixes end with a blank, which folding removes, so they are compared with the text in
        // lower case only.
        const QString lower = command.toLower();
        for (const ExecPrefix& p : ExecPrefixes())
            if (lower.startsWith(p.prefix)) {
                runExecPrefix(p, command.mid(p.prefix.size()));
                return;
            }
        KorvaneMain::AppExec(command);
    });
}

// Returns normally when someone is there to read the message, so the caller must still give up the
// command itself.
void FonctionNonDispo() {
    Trap("KorvaneMain.FonctionNonDispo", Propagate, {}, [&] {
        // Nobody watches the status bar of a batch or of a run with no display:
        // a command that did nothing fails the run instead of passing for done.
        if (!KorvaneFunctions::SomeoneToAnswer())
            KorvaneFunctions::Raise(KorvaneFunctions::Err::InvalidCall, QStringLiteral("Cette fonction n'est pas disponible."));
        KorvaneFunctions::DoBeep();
        StatusText(QStringLiteral("Cette fonction n'est pas disponible."), IconError1, 5000);
    });
}

void InstallCommands() {
    // Only the factory is registered here; the window is built when a command asks for it.
    CommandRegistry::addForm(QStringLiteral("FrmImport"), [] { return new FrmImport; });
    KorvaneMain::InstallPromptedCommands();
}

}  // namespace KorvaneMain

namespace KorvaneMain {

// On false the user has already been told, so callers just return; with no one to answer, the
// error leaves from here instead.
bool Available(const QString& target) {
    if (CommandRegistry::has(target)) return true;
    KorvaneMain::FonctionNonDispo();
    return false;
}

void AppExec(const QString& command) {
    Trap("AppFunctions.AppExec", Propagate, {command}, [&] {
        if (command.isEmpty()) return;
        if (const AppWord* word = findAppWord(KorvaneMain::FoldCommand(command))) {
            runAppWord(*word);
            return;
        }
        const QString lower = command.toLower();
        if (lower.startsWith(IdePrefix)) {
            // The prefix is matched in lower case but the argument keeps its case: "IDE Tare 5"
            // passes "Tare 5", the text after the first four characters.
            if (!terminalCommand(command.mid(IdePrefix.size()))) KorvaneMain::FonctionNonDispo();
            return;
        }
        if (lower.startsWith(StatsCommandesPrefix)) {
            if (Available(StatsCommandesCommand)) CommandRegistry::callNamed<const QString&>(StatsCommandesCommand, command);
            return;
        }
        // Raised here rather than left to FonctionNonDispo, so that an unattended run reports
        // which command was unknown.
        if (!KorvaneFunctions::SomeoneToAnswer())
            KorvaneFunctions::Raise(KorvaneFunctions::Err::InvalidCall, QStringLiteral("Commande inconnue : ") + command);
        KorvaneMain::FonctionNonDispo();
    });
}

}  // namespace KorvaneMain
