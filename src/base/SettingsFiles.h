#pragma once
// Settings files (".dat" INI files) found by one search rule, and their values.
#include <QString>
#include <QVariant>

namespace KorvaneFunctions {

// Full path of a settings file: the first of the settings folders that holds
// `name` ("\" in it read as "/"; a name is matched without case when the exact
// one is missing). Not found: with warn, an application error and
// DataPath + "Settings/" + name; without, the empty text.
QString GetFilePath(const QString& name, bool warn);

// The value of key in the file found by GetFilePath (with the warning);
// def when the key or the file is absent. At most 254 characters.
QString GetINIValue(const QString& file, const QString& section, const QString& key, const QString& def);
// The same, for a value that must never be cut (a password, a connection
// address): given whole, and a value longer than a read gives back
// (IniFile::MaxValueLength) raises a Refusal naming the file, section and key.
QString GetINIValueWhole(const QString& file, const QString& section, const QString& key, const QString& def);
// Why the settings file found by GetFilePath cannot be read (its encoding),
// in French; empty when it can.
QString SettingsFileRefusal(const QString& file);
// Writes key into the file found by GetFilePath (with the warning); a missing
// file is created when its folder exists. Raises when the file cannot be
// written, and a Refusal for a value a read would give back cut.
void SetINIValue(const QString& file, const QString& section, const QString& key, const QString& value);

// Kinds of GetINISetting.
enum INISettingKind : qint32 {
    IniInteger = 1,  // 16-bit whole number
    IniLong = 2,     // 32-bit whole number
    IniBoolean = 3,  // yes when "True", "Vrai", "-1" or "1"
    IniFlag = 4,     // 16-bit 1 or 0, same rule
};
// Reads key like GetINIValue with an empty default, then converts it by kind:
// a number when the text is numeric, else def converted (kinds 1, 2); yes/no
// (3); 1 or 0 (4); the text for any other kind.
QVariant GetINISetting(const QString& file, const QString& section, const QString& key, qint32 kind,
                       const QVariant& def = QVariant());

}  // namespace KorvaneFunctions

namespace KorvaneFunctions {

// $XDG_CONFIG_HOME (default ~/.config), ending with "/".
QString UserConfigPath();
// `path` when it exists; else the same path matched without case, component by
// component; the empty text when there is none.
QString FindPathNoCase(const QString& path);

}  // namespace KorvaneFunctions
