#pragma once
// Files the program makes for the user alone (print jobs, workbooks, a
// downloaded update): in a folder no other user of the workstation can reach,
// created fresh, never through a link.
#include <QByteArray>
#include <QString>

class QFile;
class QSaveFile;

namespace KorvaneFunctions {

// The user's private temporary folder, ending with "/":
// $XDG_RUNTIME_DIR/quiverton/, else <system temp>/quiverton-<uid>/, created
// owner-only (0700). A folder of that name that is not a real folder of ours
// (a link, another user's) is never used: a fresh private one is made instead.
QString PrivateTempFolder();

// Writes the bytes into a new owner-only file at path. Nothing that already
// has that name is opened, a link no more than a file: that is a failure.
// Raises a file access error naming the path unless every byte was written
// and the file closed; a partial file is removed.
void WriteNewFile(const QString& path, const QByteArray& bytes);

// Temporary files left beside a user's files while work runs (a backup's
// archive, a database's compacted copy) carry this mark in their name: the
// workstation and the process. A start clears those of this workstation
// whose process is gone, and never another's, which may still be running.
QString ProcessMark();
// Whether a name holds the mark of this workstation and of a process that
// has ended.
bool MarkedByEndedProcess(const QString& fileName);

// Files that may hold what others must not read (logs, settings with
// passwords): created owner-only (0600); an existing file keeps its mode.
// Opens the file for appending (a log).
bool OpenPrivateAppend(QFile& file);
// Opens the atomic rewrite of a settings file.
bool OpenPrivateSave(QSaveFile& file);

}  // namespace KorvaneFunctions
