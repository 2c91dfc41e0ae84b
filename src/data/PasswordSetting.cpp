/*
 * Swaps a password for its StoredPassword reference when a setting is written, and resolves the
 * setting's text when it is read.
 */
#include "data/PasswordSetting.h"

#include "data/StoredPassword.h"

namespace KorvaneData {

QString PasswordSettingValue(const QString& key, const QString& password) {
    if (password.isEmpty()) return password;
    StoredPassword::Write(key, password);
    return StoredPassword::Reference(key);
}

QString PasswordFromSetting(const QString& value) { return StoredPassword::FromSetting(value); }

}  // namespace KorvaneData
