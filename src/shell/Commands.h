#pragma once
// The command language: every command text of the program (toolbar, command
// box, command line, other windows) goes to Exec, which runs its own
// maintenance words and hands the rest to AppExec, the business dispatcher.
// The ".tmr" lines go to AppExec directly. The word tables are in
// CommandTables.h; what the words reach is registered in CommandRegistry.h.
#include <QString>

namespace KorvaneMain {

// The command text as the tables compare it: upper case with French accents
// removed, "-" read as a blank, only A-Z, 0-9 and blanks kept, then lower case
// with every blank removed ("Mise-à-jour" → "miseajour").
QString FoldCommand(const QString& command);

// Runs one command text. Failures are passed up with the command text.
void Exec(const QString& command);
// A beep and "Cette fonction n'est pas disponible." in the status bar.
void FonctionNonDispo();

// Registers the shell's own window FrmImport and its commands that need no
// database (the others: ShellDb::InstallDatabaseCommands).
void InstallCommands();

}  // namespace KorvaneMain

namespace KorvaneMain {

// The business dispatcher. Failures are passed up with the command text.
void AppExec(const QString& command);
// Yes when the target is registered; else FonctionNonDispo and no.
bool Available(const QString& target);

}  // namespace KorvaneMain
