#pragma once
// The secondary indexes of the fresh schema on a database made before it
// declared them: a site brought up by the upgrade chain (which follows the
// older program's versions, without most link indexes), or a database of any
// engine made by an earlier version of this program.
#include <QList>
#include <QString>
#include <QStringList>

namespace KorvaneData {

struct SiteIndex {
    QString table;
    QString name;  // as the fresh schema names it
    QStringList columns;
};

// The indexes checked on existing sites, each declared in schema.def.
const QList<SiteIndex>& SiteIndexes();

// Creates, as schema.def declares them, those of SiteIndexes() the database
// lacks (same columns in the same order, whatever their name), on the tables
// and columns it has, and drops the site's indexes on their first columns
// that schema.def does not declare. One read of the catalogue when nothing is missing: a
// CREATE INDEX that finds its index would still wait for a lock on the table
// behind other workstations' writes.
void AddSiteIndexes();

}  // namespace KorvaneData
