#pragma once
// The accounts of the MariaDB/MySQL server that holds the site database: list,
// create with every right on the site database, delete.
//
// Account statements take no bound values on MariaDB (CREATE USER, GRANT,
// REVOKE, DROP USER): names, hosts and passwords go in as string literals,
// checked first and escaped for the connection's own quoting rules.
#include <QList>
#include <QString>

namespace KorvaneData::DbUsers {

struct Account {
    QString user;
    QString host;   // as the server stores it ("%", "localhost", ...)
    bool admin = false;  // may grant rights (Grant_priv = 'Y')
};

// The host as the list shows it: "[tous]" for "%", "[local]" for "localhost".
QString HostShown(const QString& host);
// Back from the shown form: "[tous]" → "%", "[local]" → "localhost", else unchanged.
QString HostOf(const QString& shown);

// False when the connection's account may not read the accounts (the server
// refuses access); any other failure is raised.
bool CanList();
// The accounts with a name, in name order, read through the SQL runner.
QList<Account> List();

// Raise when the name or host cannot be an account's (empty, too long, control
// characters; hosts are names, addresses or patterns of "%" and "_").
void CheckAccountName(const QString& user);
void CheckHost(const QString& host);

// Creates the account with its password (required), every right on the site
// database DBDatabase, and for an administrator the right to grant them.
// Nothing is left half-made when a grant fails: the new account is dropped and
// the failure says so. An account that exists is left as it is, unless it is
// what a creation cut short leaves (its password, no right but USAGE, the
// grant option only for an administrator) and the typed password is its own:
// then its rights are given.
void Create(const QString& user, const QString& host, const QString& password, bool admin);
// Takes the account's rights back and drops it; each statement runs even when
// one before it failed. The number of statements that failed.
int Drop(const Account& account);

}  // namespace KorvaneData::DbUsers
