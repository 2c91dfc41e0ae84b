#pragma once
// The per-user settings store (sections of text values under the program's
// name) and the registry stand-in that holds window positions.
#include <QString>

class QWidget;

namespace KorvaneFunctions {

// Value of key in section; def when absent. Sections and keys are compared
// without case; keys holding "\" are kept as written.
QString GetSetting(const QString& section, const QString& key, const QString& def = QString());
void SaveSetting(const QString& section, const QString& key, const QString& value);
void DeleteSetting(const QString& section, const QString& key = QString());

}  // namespace KorvaneFunctions
