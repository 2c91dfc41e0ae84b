/*
 * Reads and writes the numbered connection list of database.dat, and the user and password
 * remembered for each connection. Number n, counted from 1, ties everything together: it names the
 * address key in the list, the section holding the connection's own values, the settings-store
 * keys and the password-store entry. Remembered values are looked up in the settings store first
 * and in database.dat only when the key does not exist. The manager's half reads the whole list
 * into rows counted from 0 and writes it back after checking the lengths.
 */
#include "data/ConnectionSettings.h"

#include "data/StoredPassword.h"
#include "base/Compat.h"
#include "base/ConfFile.h"
#include "base/Conflict.h"
#include "base/IniFile.h"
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
// A connection's own value, whole: cut, it would connect elsewhere or be refused by the server.
QString connectionValue(const QString& sec, const QString& key) { return KorvaneFunctions::GetINIValueWhole(kFile, sec, key, QString()); }

// A 16-bit whole number as database.dat holds it; nullopt when it is not one.
std::optional<int> wholeNumber(const QString& text) {
    // Text that is not numeric is turned away here, and CInt can still throw on a number it cannot
    // hold, such as 40000 for 16 bits. Both end as nullopt, so callers can choose their own
    // default.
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

// The list is indexed from 0 while the keys start at 1, so entry 0 holds DB1. A Count of zero or
// less gives an empty list.
QStringList Addresses() {
    QStringList list;
    const int count = Count();
    for (int n = 1; n <= count; ++n) list << connectionValue(kDatabases, section(n));
    return list;
}

// Not compared with Count: a Default of 7 in a list of 3 is returned as 7, so the caller must
// check the range.
int DefaultNumber() { return wholeNumber(datValue(kDatabases, QStringLiteral("Default"))).value_or(1); }

QString Option(int n) { return connectionValue(section(n), QStringLiteral("Option")); }
QString Name(int n) { return connectionValue(section(n), QStringLiteral("Name")); }

QString PasswordKey(int n) { return section(n); }

QString RememberedUser(int n) {
    // An existing key wins even when its value is empty; database.dat is asked only when the key
    // is absent.
    if (auto v = storeValue(section(n) + QStringLiteral("/User"))) return *v;
    return connectionValue(section(n), QStringLiteral("User"));
}

QString RememberedPassword(int n) {
    const auto stored = storeValue(section(n) + QStringLiteral("/Pass"));
    return KorvaneData::StoredPassword::FromSetting(stored ? *stored : connectionValue(section(n), QStringLiteral("Pass")));
}

void Remember(int n, const QString& user, const QString& password, bool savePassword) {
    using KorvaneFunctions::SaveSetting;
    SaveSetting(kStoreSection, section(n) + QStringLiteral("/User"), user);
    // An empty password takes the other branch even when saving was asked for. There the key is
    // emptied, not dropped, because RememberedPassword would fall back to the Pass of database.dat
    // if the key did not exist.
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
    for (int n = 1; n <= count; ++n) list.rows.append({connectionValue(kDatabases, section(n)), Option(n)});
    if (!list.rows.isEmpty()) list.defaultRow = 0;
    // Default counts from 1 and defaultRow from 0: with 5 rows, a Default of 3 selects row 2,
    // while 9 is out of range and leaves the first row selected.
    if (const auto d = wholeNumber(datValue(kDatabases, QStringLiteral("Default"))); d && *d >= 1 && *d <= list.rows.size())
        list.defaultRow = *d - 1;
    list.hideChooser = !datValue(kDatabases, QStringLiteral("Set")).isEmpty();
    return list;
}

void WriteManaged(const ManagedList& list) {
    // Every value checked before the first is written: a list half written
    // would name other connections than the one shown.
    for (int i = 0; i < list.rows.size(); ++i) {
        const std::pair<QString, QString> values[] = {{QStringLiteral("adresse"), list.rows[i].address},
                                                      {QStringLiteral("option"), list.rows[i].option}};
        for (const auto& [what, value] : values)
            if (value.size() > KorvaneFunctions::IniFile::MaxValueLength)
                throw KorvaneFunctions::Refusal(KorvaneFunctions::Err::InvalidCall,
                                                QStringLiteral("L'%1 de la connexion n°%2 a %3 caractères : le fichier %4 n'en garde que %5. "
                                                               "Rien n'est enregistré.")
                                                    .arg(what)
                                                    .arg(i + 1)
                                                    .arg(value.size())
                                                    .arg(kFile)
                                                    .arg(KorvaneFunctions::IniFile::MaxValueLength));
    }
    SetINIValue(kFile, kDatabases, QStringLiteral("Count"), QString::number(list.rows.size()));
    // Only numbers 1 to the new Count are written. After a list shrinks from 4 rows to 3, the DB4
    // entries stay in the file, but readers stop at Count.
    for (int i = 0; i < list.rows.size(); ++i) {
        const int n = i + 1;
        SetINIValue(kFile, kDatabases, section(n), list.rows[i].address);
        SetINIValue(kFile, section(n), QStringLiteral("Option"), list.rows[i].option);
        // With defaultRow at -1 no row matches, so Default and Set keep what the file already
        // held.
        if (i == list.defaultRow) {
            SetINIValue(kFile, kDatabases, QStringLiteral("Default"), QString::number(n));
            SetINIValue(kFile, kDatabases, QStringLiteral("Set"), list.hideChooser ? QString::number(n) : QString());
        }
    }
}

}  // namespace KorvaneData::ConnectionSettings
