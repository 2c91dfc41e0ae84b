#include "data/PasswordSetting.h"

#include "data/StoredPassword.h"
#include "base/Secrets.h"
#include "base/HexScramble.h"

namespace qv {

namespace {

bool hasPrefix(const QString& value, const QString& prefix) {
    return value.left(2).compare(prefix, Qt::CaseInsensitive) == 0;
}

}  // namespace

QString PasswordSettingValue(const QString& key, const QString& password) {
    if (password.isEmpty() || hasPrefix(password, QStringLiteral("&H"))) return password;
    StoredPassword::Write(key, password);
    return KeyringPrefix + key;
}

QString PasswordFromSetting(const QString& value) {
    QString clear;
    if (hasPrefix(value, QStringLiteral("&H"))) clear = KorvaneMain::HexUnscramble(value.mid(2));
    else if (hasPrefix(value, KeyringPrefix) && value.size() > 2) clear = StoredPassword::Read(value.mid(2)).value_or(QString());
    else clear = value;
    RegisterSecret(clear);
    return clear;
}

}  // namespace qv
