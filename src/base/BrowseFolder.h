#pragma once
// The folder-selection dialog, and the creation of a folder with its parents.
#include <QString>

class QWidget;

namespace KorvaneFunctions {

// The chosen folder's full path, or the empty text when the user cancels.
// A typed folder that does not exist may be created after a question.
// displayName receives the chosen folder's name as the dialog shows it.
QString BrowseFolder(QWidget* owner, const QString& startFolder, const QString& title, qint32 root, bool newStyle,
                     bool editBox, bool statusText, bool includeFiles, bool okLock, QString& displayName);

// Creates the folder and every missing folder above it; false (after a box)
// when nothing of the path exists or a folder cannot be created.
bool CreateFolderPath(const QString& path);

}  // namespace KorvaneFunctions
