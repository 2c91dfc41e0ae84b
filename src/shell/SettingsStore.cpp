#include "shell/SettingsStore.h"

namespace KorvaneFunctions {
// Placeholder until the store lands.
QString GetSetting(const QString&, const QString&, const QString& def) { return def; }
void SaveSetting(const QString&, const QString&, const QString&) {}
void DeleteSetting(const QString&, const QString&) {}
}  // namespace KorvaneFunctions
