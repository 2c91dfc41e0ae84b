#pragma once
// Postal codes of a town, from a separate postal-code database reached through
// its own connection (section PostCode of database.dat).
//
// Accepted forms of the PostCode/DSN value:
//   sqlite://<file>                         an SQLite file, opened read-only
//   <file>                                  the same (no "://" in the text)
//   mysql://[user[:password]@]host[:port]/database
//   psql://[user[:password]@]host[:port]/database
// "%1\" (or "%1/") in front of a file stands for the program's Common folder
// (Connect has already replaced it in CPConnectionString).
#include "data/Connection.h"

#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <memory>

namespace KorvaneData {

// Workstation switch LoadPostalCode, read when the main window loads; turned
// off for good when CPConnectionString or CPTable is missing.
inline bool LoadPostalCode = true;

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
