#pragma once
// Password values in settings files and in the per-user settings store.
//
// A password we keep never stands in a setting: it goes to StoredPassword and
// the setting holds its reference ("&K:" + key). The forms of older files are
// still read: "&H" + HexScramble(password) (either case of "&H"), the password
// in clear, and the reference as earlier versions wrote it ("&K" + key).
#include <QString>

namespace KorvaneData {

// The value to write in a setting for this password (the clear text): empty
// stays empty; any other, whatever it looks like, is put in StoredPassword
// under key and its reference returned.
QString PasswordSettingValue(const QString& key, const QString& password);
// The clear password of a stored value, in any of its forms (empty when the
// referenced entry is gone). Registered as a secret.
QString PasswordFromSetting(const QString& value);

}  // namespace KorvaneData
