#pragma once
// What the random soak is checked against: every action of the program that
// writes to the shared database (a window's action, a command word, an
// exchange with the weighing terminal or with accounting), each drawn by a
// soak kind or left out with its reason; and the command words and windows
// that write nothing themselves. A test holds the soak's kinds and the word
// tables to this list, so that a new write is either drawn or said to be left out.
#include <QList>
#include <QString>
#include <QStringList>

namespace qvws {

struct Write {
    QString action;  // "<window>: <action>", "mot <word>" or "terminal: …" / "comptabilité: …"
    QString kind;    // the soak kind that draws it (in RandomKinds), or ""
    QString reason;  // why it is left out, when no kind draws it
};
const QList<Write>& Writes();

// The kinds of RandomKinds that put back the rows the deletions took (by
// their fixed numbers, so that the next draws meet them): no action of the
// program, drawn so that the deletions have something to delete.
extern const QStringList SoakHelperKinds;

// A command word or window that writes nothing of its own, and why.
struct NoWrite {
    QString name;  // a command word (its first spelling) or a window's name
    QString reason;
};
const QList<NoWrite>& NoWrites();

// The windows the command words open, and the words that run something
// without a window (their first spelling), from the word tables.
QStringList WindowsOfWords();
QStringList ProcedureWords();

}  // namespace qvws
