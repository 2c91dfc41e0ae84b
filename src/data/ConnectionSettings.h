#pragma once
// The connection list of database.dat as the chooser and the connection
// manager see it, and what the chooser remembers per connection in the
// settings store (section "Database", keys "DB" + n + "/User" and "/Pass").
//
// A password the chooser remembers goes to the password store (keyring, or the
// owner-only file); the settings store only holds a reference to it. Older
// values (plain or "&H" scrambled) are still read.
#include <QList>
#include <QString>
#include <QStringList>

namespace KorvaneData {

// The window titles start with the product's display title.
inline const QString ProductTitle = QStringLiteral("Korvane™ Velmara");

namespace ConnectionSettings {

// [Databases] Count, as InitConnect reads it (0 when missing or not numeric).
int Count();
// The addresses "DB1" … "DB" + Count of [Databases], in order.
QStringList Addresses();
// [Databases] Default; 1 when missing or not numeric.
int DefaultNumber();
// Option and Name of section "DB" + n.
QString Option(int n);
QString Name(int n);

// The user name remembered for connection n: the store's, else database.dat's.
QString RememberedUser(int n);
// The password remembered for connection n, in clear: the store's value when
// the key exists (even empty), else database.dat's.
QString RememberedPassword(int n);
// What the chooser confirmed: the user name, and the password when asked to
// save it (in the password store); otherwise the stored password is forgotten
// and the store's key left empty.
void Remember(int n, const QString& user, const QString& password, bool savePassword);
// The password-store key of connection n.
QString PasswordKey(int n);

// The rows the connection manager edits.
struct ManagedConnection {
    QString address;
    QString option;
};
struct ManagedList {
    QList<ManagedConnection> rows;
    int defaultRow = -1;   // from 0; -1 when there is no row
    bool hideChooser = false;  // [Databases] Set not empty
};
// Reads the list: Count (a bad value fails), each row, Default when it names a
// row (else the first), Set.
ManagedList ReadManaged();
// Writes Count, "DB" + n, [DBn] Option, and for the default row Default and Set
// (Set = its number when the chooser is hidden, else empty). User, Pass and
// Name are never written.
void WriteManaged(const ManagedList& list);

}  // namespace ConnectionSettings

}  // namespace KorvaneData
