#pragma once
// The registry stand-in: text values under a root and a key path, kept in
// $XDG_CONFIG_HOME/Korvane/registry.conf (one section per root + key), and the
// window positions stored there.
#include <QString>

class QWidget;

namespace KorvaneMain {

enum RegRoot : quint32 {
    HKEY_CLASSES_ROOT = 0x80000000u,
    HKEY_CURRENT_USER = 0x80000001u,
    HKEY_LOCAL_MACHINE = 0x80000002u,
    HKEY_USERS = 0x80000003u,
};

// Stores a text value, creating the key; an empty value is stored as one blank.
// False when it could not be stored.
bool RegWrite(RegRoot root, const QString& key, const QString& valueName, const QString& value);
// The text value up to its first NUL; the empty text when absent.
QString RegRead(RegRoot root, const QString& key, const QString& valueName);
void RegDelete(RegRoot root, const QString& key, const QString& valueName);

// Window state (0 normal, 1 minimised, 2 maximised) and the last normal
// position and size in twips, under "Software\Korvane\" + RegAppName.
void SaveWindowPos(QWidget* window, const QString& prefix);
// Puts the window back where SaveWindowPos left it, within the available area
// of the screen it was on (maximised when its size had to be cut); silently
// nothing when a value is missing (first start).
void LoadWindowPos(QWidget* window, const QString& prefix);

// The file behind the stand-in.
QString RegistryPath();

}  // namespace KorvaneMain
