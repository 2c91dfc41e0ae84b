#pragma once
// The per-user settings store (sections of text values under the program's
// name) and the workstation settings read from it at start-up.
#include <QList>
#include <QString>

#include <utility>

namespace KorvaneFunctions {

// Value of key in section; def when absent. Sections and keys are compared
// without case; keys holding "\" are kept as written.
QString GetSetting(const QString& section, const QString& key, const QString& def = QString());
// Every (key, value) of the section, in the store's order.
QList<std::pair<QString, QString>> GetAllSettings(const QString& section);
// Raises when the store cannot be written.
void SaveSetting(const QString& section, const QString& key, const QString& value);
// Removes one key, or the whole section when key is empty; nothing when absent.
void DeleteSetting(const QString& section, const QString& key = QString());

// The store's file: $XDG_CONFIG_HOME/Korvane/Quiverton.conf.
QString SettingsStorePath();

// Reads the workstation settings the shell keeps in memory ("Main"/"HTTPTimeout").
void LoadWorkstationSettings();

}  // namespace KorvaneFunctions
