#pragma once
// Small shell procedures used across the program. None traps a failure: it
// reaches the caller's own error handling.
#include "base/HexScramble.h"
#include "base/KeyedList.h"

#include <QFont>
#include <QString>
#include <QVariant>

class QWidget;

namespace KorvaneMain {

// Sets a command-line entry: the key moves to the end with its new value.
void SetParam(const QString& key, const QString& value);
// The hand cursor on every clickable control (names starting "btn", "chk", "opt"),
// and cut texts of lists and headers shown whole in tooltips.
void InitFormControls(QWidget* window);

// Moves a file; into the folder when the target is one, replacing a file of the
// same name. Crosses file systems by copying. False when the file did not move.
bool ShellMoveFile(const QString& source, const QString& target);

// Closes the loaded windows from the last loaded to the first, stopping at one
// that refuses to close, then ends the process with the batch exit code.
void UnloadAllForms();

// Whether the entry can be read: by position for a number, by key otherwise.
bool CollectionHasKey(const KorvaneFunctions::KeyedList& list, const QVariant& key);
bool KeyExists(const KorvaneFunctions::KeyedList& list, const QString& key);
// Puts {key, value} (a two-element QVariantList) at the end under the key,
// replacing the entry of that key.
void CollectionSet(KorvaneFunctions::KeyedList& list, const QString& key, const QVariant& value);
void CollectionClear(KorvaneFunctions::KeyedList& list);

// Replies of the product's web application: the reply object's "success" and
// "message". A JSON array reply has neither: asking is a failure.
bool WSReplyOK(const QString& reply);
QString WSReplyMessage(const QString& reply);

// A new font with the family, size, bold, italic, underline and strike-out of `font`.
QFont CloneFont(const QFont& font);

// Shows the connection manager window (modal, no owner); a failure when no
// window is linked in.
void ShowConnectionManager();

}  // namespace KorvaneMain
