#include "data/ConnectionSettings.h"

#include "data/StoredPassword.h"
#include "base/Compat.h"
#include "base/ConfFile.h"
#include "base/KvError.h"
#include "base/SettingsFiles.h"
#include "base/SettingsStore.h"

#include <optional>

namespace KorvaneData::ConnectionSettings {

using KorvaneFunctions::GetINIValue;
using KorvaneFunctions::SetINIValue;

namespace {

const QString kFile = QStringLiteral("database.dat");
const QString kDatabases = QStringLiteral("Databases");
const QString kStoreSection = QStringLiteral("Database");

QString section(int n) { return QStringLiteral("DB%1").arg(n); }

QString datValue(const QString& sec, const QString& key) { return GetINIValue(kFile, sec, key, QString()); }

// A 16-bit whole number as database.dat holds it; nullopt when it is not one.
std::optional<int> wholeNumber(const QString& text) {
    if (!KorvaneFunctions::IsNumeric(text)) return std::nullopt;
    try {
        return KorvaneFunctions::CInt(text);
    } catch (const KorvaneFunctions::KvError&) {
        return std::nullopt;
    }
}

// A key of the settings store, nullopt when it does not exist.
std::optional<QString> storeValue(const QString& key) {
    return KorvaneFunctions::ConfFile::cached(KorvaneFunctions::SettingsStorePath())->value(kStoreSection, key);
}

}  // namespace

int Count() { return wholeNumber(datValue(kDatabases, QStringLiteral("Count"))).value_or(0); }

QStringList Addresses() {
    QStringList list;
    const int count = Count();
    for (int n = 1; n <= count; ++n) list << datValue(kDatabases, section(n));
    return list;
}

int DefaultNumber() { return wholeNumber(datValue(kDatabases, QStringLiteral("Default"))).value_or(1); }

QString Option(int n) { return datValue(section(n), QStringLiteral("Option")); }
QString Name(int n) { return datValue(section(n), QStringLiteral("Name")); }

QString PasswordKey(int n) { return section(n); }

QString RememberedUser(int n) {
    if (auto v = storeValue(section(n) + QStringLiteral("/User"))) return *v;
    return datValue(section(n), QStringLiteral("User"));
}

QString RememberedPassword(int n) {
    const auto stored = storeValue(section(n) + QStringLiteral("/Pass"));
    return KorvaneData::StoredPassword::FromSetting(stored ? *stored : datValue(section(n), QStringLiteral("Pass")));
}

void Remember(int n, const QString& user, const QString& password, bool savePassword) {
    using KorvaneFunctions::SaveSetting;
    SaveSetting(kStoreSection, section(n) + QStringLiteral("/User"), user);
    if (savePassword && !password.isEmpty()) {
        KorvaneData::StoredPassword::Write(PasswordKey(n), password);
        SaveSetting(kStoreSection, section(n) + QStringLiteral("/Pass"), KorvaneData::StoredPassword::Reference(PasswordKey(n)));
    } else {
        // Not to be kept: nothing of it may stay behind, in the store or in the keyring.
        SaveSetting(kStoreSection, section(n) + QStringLiteral("/Pass"), QString());
        KorvaneData::StoredPassword::Remove(PasswordKey(n));
    }
}

ManagedList ReadManaged() {
    ManagedList list;
    // "0" in front: a missing or empty Count reads as 0, anything else not numeric fails.
    const int count = KorvaneFunctions::CInt(QStringLiteral("0") + datValue(kDatabases, QStringLiteral("Count")));
    for (int n = 1; n <= count; ++n) list.rows.append({datValue(kDatabases, section(n)), Option(n)});
    if (!list.rows.isEmpty()) list.defaultRow = 0;
    if (const auto d = wholeNumber(datValue(kDatabases, QStringLiteral("Default"))); d && *d >= 1 && *d <= list.rows.size())
        list.defaultRow = *d - 1;
    list.hideChooser = !datValue(kDatabases, QStringLiteral("Set")).isEmpty();
    return list;
}

void WriteManaged(const ManagedList& list) {
    SetINIValue(kFile, kDatabases, QStringLiteral("Count"), QString::number(list.rows.size()));
    for (int i = 0; i < list.rows.size(); ++i) {
        const int n = i + 1;
        SetINIValue(kFile, kDatabases, section(n), list.rows[i].address);
        SetINIValue(kFile, section(n), QStringLiteral("Option"), list.rows[i].option);
        if (i == list.defaultRow) {
            SetINIValue(kFile, kDatabases, QStringLiteral("Default"), QString::number(n));
            SetINIValue(kFile, kDatabases, QStringLiteral("Set"), list.hideChooser ? QString::number(n) : QString());
        }
    }
}

}  // namespace KorvaneData::ConnectionSettings
