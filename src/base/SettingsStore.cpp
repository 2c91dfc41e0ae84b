/*
 * Reads and writes the user's settings in one ConfFile at SettingsStorePath(). Single values are
 * asked of the cached store, while listing and changes open their own ConfFile. Changes reach the
 * disk through save(), whose failure is raised as a file access error. LoadWorkstationSettings
 * goes through GetSetting to fill HttpTimeoutMs.
 */
#include "base/SettingsStore.h"

#include "base/ConfFile.h"
#include "base/HttpGet.h"
#include "base/KvError.h"
#include "base/SettingsFiles.h"

namespace KorvaneFunctions {

QString SettingsStorePath() { return KorvaneFunctions::UserConfigPath() + QStringLiteral("Korvane/Quiverton.conf"); }

QString GetSetting(const QString& section, const QString& key, const QString& def) {
    return KorvaneFunctions::ConfFile::cached(SettingsStorePath())->value(section, key).value_or(def);
}

QList<std::pair<QString, QString>> GetAllSettings(const QString& section) {
    return KorvaneFunctions::ConfFile(SettingsStorePath()).entries(section);
}

void SaveSetting(const QString& section, const QString& key, const QString& value) {
    // Read again just before writing, so another instance's changes are kept.
    KorvaneFunctions::ConfFile store(SettingsStorePath());
    store.setValue(section, key, value);
    if (!store.save())
        KorvaneFunctions::Raise(KorvaneFunctions::Err::FileAccess, QStringLiteral("Impossible d'enregistrer le réglage %1/%2 dans %3").arg(section, key, SettingsStorePath()));
}

void DeleteSetting(const QString& section, const QString& key) {
    KorvaneFunctions::ConfFile store(SettingsStorePath());
    // An empty key selects the whole section. When nothing was removed the file is not rewritten,
    // so deleting an absent setting cannot raise a write error.
    if (!(key.isEmpty() ? store.removeSection(section) : store.removeKey(section, key))) return;
    if (!store.save())
        KorvaneFunctions::Raise(KorvaneFunctions::Err::FileAccess, QStringLiteral("Impossible d'enregistrer le réglage %1/%2 dans %3").arg(section, key, SettingsStorePath()));
}

void LoadWorkstationSettings() {
    bool ok = false;
    // The cap of 86400 s keeps the product within an int: "45" gives 45000 ms, "100000" gives
    // 86400000, and "abc" or "0" gives 30000.
    const int seconds = GetSetting(QStringLiteral("Main"), QStringLiteral("HTTPTimeout"), QStringLiteral("30")).trimmed().toInt(&ok);
    // A missing, unreadable or non-positive value would leave requests without a usable limit.
    HttpTimeoutMs = (ok && seconds > 0) ? qMin(seconds, 86400) * 1000 : 30000;
}

}  // namespace KorvaneFunctions
