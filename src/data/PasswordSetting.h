#pragma once
// Password values in settings files and in the per-user settings store.
//
// Three stored forms are read:
//   "&H" + HexScramble(password)   the older scrambled form (either case of "&H")
//   "&K" + key                     the password is in StoredPassword under key
//   anything else                  the password in clear (older files only)
// A new password is never written in clear: it goes to StoredPassword and the
// setting holds the "&K" form.
#include <QString>

namespace qv {

inline const QString KeyringPrefix = QStringLiteral("&K");

// The value to write in a setting for this password: empty and "&H" values
// stay as they are; a clear one is put in StoredPassword under key and the
// "&K" form is returned.
QString PasswordSettingValue(const QString& key, const QString& password);
// The clear password of a stored value (empty when the "&K" entry is gone).
// Registered as a secret.
QString PasswordFromSetting(const QString& value);

}  // namespace qv
