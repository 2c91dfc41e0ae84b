#pragma once
// Postal codes of a town, from a separate postal-code database reached through
// its own connection (section PostCode of database.dat).
//
// Accepted forms of the PostCode/DSN value:
//   sqlite://<file>                         an SQLite file, opened read-only
//   <file>                                  the same (no "://" in the text)
//   mysql://[user[:password]@]host[:port]/database
//   psql://[user[:password]@]host[:port]/database
// "%1\" (or "%1/") in front of a file stands for the program's Common folder.
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <memory>

namespace KorvaneData {

// Connection address and table of the postal-code database, set when the site
// database is connected.
inline QString CPConnectionString;
inline QString CPTable;
// Workstation switch LoadPostalCode; turned off for good when the settings are incomplete.
inline bool LoadPostalCode = true;

// Takes the PostCode section's values: "%1\" in the address becomes CommonPath.
void SetPostCodeSettings(const QString& dsn, const QString& country);

// A record set on the postal-code database with its own connection, released with it.
class CPRecordSet {
public:
    CPRecordSet(const QString& sql, const QVariantList& params);
    ~CPRecordSet();
    CPRecordSet(const CPRecordSet&) = delete;
    CPRecordSet& operator=(const CPRecordSet&) = delete;

    bool isOpen() const { return m_open; }
    // Moves to the next row; fails when the record set is not open.
    bool next();
    QVariant value(const QString& field) const;

private:
    QString m_connection;
    std::unique_ptr<QSqlQuery> m_query;
    bool m_open = false;
};

// Runs a statement on the postal-code database; every failure leaves the
// record set closed.
std::unique_ptr<CPRecordSet> OpenReqCP(const QString& sql, const QVariantList& params = {});

// The town in the postal-code table's form: upper case, no accents, "saint" as ST.
QString NormaliseTown(const QString& town);

// The postal codes of a town, ascending: an empty text while the look-up is
// off, a null value when the town is unknown, else a QStringList. The town is
// replaced by its normalised form whenever the look-up is on.
QVariant GetCP(QString& town);

}  // namespace KorvaneData
