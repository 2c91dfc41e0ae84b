#pragma once
// Passwords the program keeps for the user (connection chooser, FTP): in the
// system keyring, or, where no keyring answers, in an owner-only (0600) file
// $XDG_CONFIG_HOME/Korvane/passwords. Never in the clear in a settings file.
// Every password read is registered as a secret.
#include <QString>
#include <optional>

namespace KorvaneData::StoredPassword {

// The password stored under key ("DB1"), nullopt when none.
std::optional<QString> Read(const QString& key);
// Stores it (an empty password removes the key). Raises when neither place can keep it.
void Write(const QString& key, const QString& password);
void Remove(const QString& key);

// A settings value that stands for the password stored under key: "&K:" + key.
// Settings files hold this instead of the password itself.
QString Reference(const QString& key);
// "&K:" + key, or "&K" + "DB" + number as earlier versions wrote it when they
// first copied database.dat's passwords.
bool IsReference(const QString& value);
// The password a settings value gives: a reference reads the store (empty when
// it holds nothing), "&H" + hex (either case) is unscrambled, any other text is
// the password as typed in older files. Registered as a secret. A password we
// stored is always behind a reference, so it is given back as typed whatever
// it looks like.
QString FromSetting(const QString& value);

// Off: the file alone is used (tests; QUIVERTON_NO_KEYRING=1 does the same).
void SetKeyringEnabled(bool enabled);
// How long to wait for the keyring before falling back to the file.
inline int KeyringTimeoutMs = 1500;

}  // namespace KorvaneData::StoredPassword
