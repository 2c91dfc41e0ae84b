#pragma once
// The references the database keeps itself (the "foreign" lines of
// schema.def): a row that names a trip, a client, an order, an order line or
// a batch that is not there is refused by the engine, and so is the deletion
// of a row still named. Several workstations then cannot leave a load on a
// deleted trip, an order on a merged client, a line on a deleted order, a
// batch share on a deleted line, however their statements interleave.
//
// A fresh database has them; an existing site gets each one at start-up
// (after the upgrade chain on MariaDB/MySQL) once none of its rows would break
// it. Rows that would are reported, never deleted: the constraint waits for
// the next start.
#include "base/Conflict.h"

#include <QSqlError>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>
#include <utility>

namespace KorvaneData {

class Dialect;

// The engine refused a statement because of a kept reference. Its
// description tells the user, in French, what refers to what, and that
// another workstation did it.
class ReferenceRefused : public KorvaneFunctions::Refusal {
public:
    using Refusal::Refusal;
};

// One reference kept by the fresh schema.
struct SiteReference {
    QString table;
    QString column;
    QString parent;
    QString parentColumn;
    QString name;  // the constraint's name
};
const QList<SiteReference>& SiteReferences();

// The failure is the engine refusing a kept reference.
bool IsReferenceRefusal(const Dialect& dialect, const QSqlError& error);

// What to tell the user when the engine refused `sql` (the statement as sent)
// for a kept reference: a deletion of a row still named, or a row naming one
// that is gone. Nothing for a statement that is no DELETE, INSERT or UPDATE
// (the upgrade's own ALTER TABLE keeps the driver's text).
std::optional<QString> ReferenceRefusalText(const QString& sql, const QVariantList& params, const QString& driverText);

// The rows of `ref.table` whose reference names no row of its parent.
qint64 CountOrphans(const SiteReference& ref);

// A save that writes `table`'s row with these values (column, value) holds
// shared, until its transaction ends, each parent a `guarded` reference of
// schema.def names by one of them (0, NULL and "" name none): the parent's
// deletion, which locks it and counts its uses again, waits for the save. A
// value used through a list (a `through` line) must then still be in one.
// Call it after the rows that come earlier in the lock order (the reference
// rows come last). Gives the references whose parent is gone ("table.column"),
// empty when every one is there.
QStringList HoldReferences(const QString& table, const QList<std::pair<QString, QVariant>>& values);
// The same, refusing the save (KorvaneData::RefusAutrePoste) when a parent is
// gone: another workstation deleted it since the window read it.
void HoldReferencesOrRefuse(const QString& table, const QList<std::pair<QString, QVariant>>& values);
// The same for many rows that name parents by one column, a few hundred
// parents a statement, in key order.
void HoldReferencesOrRefuse(const QString& table, const QString& column, QList<qint32> ids);
// The raw materials a save names in `table`'s rows, each once and in key
// order (0 names none): exclusively (LockRow) when the save may post stock on
// them in the same transaction, since a shared lock asked exclusive later
// deadlocks two workstations; shared otherwise. Raw materials rank before the
// accounts and the reference rows. Refuses the save when one is gone, with
// `refusal` when given.
void HoldRawMaterialsOrRefuse(const QString& table, QList<qint32> ids, bool forStock, const QString& refusal = {});

// The deletion of a row a `through` line of schema.def protects: the line's
// parent (a cereal, by its key) or a row of its list (one raw material of a
// cereal, by its key), refused while a row uses a value the deletion would
// take out of the list (an exchange naming that raw material). Read before
// the deletion's transaction: the owners of those values (the raw
// materials), by owner table.
using ListOwners = QList<std::pair<QString, QList<qint64>>>;
ListOwners ReadListOwners(const QString& table, const QVariant& key);
// First in the deletion's transaction: each owner locked exclusively, in key
// order. A save that adds a use holds its owner shared (HoldReferences), so
// it is wholly before the deletion, which counts it, or after it, and then
// finds its value in no list and is refused.
void LockListOwners(const ListOwners& owners);
// Once the row itself is locked: its list read again under lock (a value
// added since ReadListOwners is a conflict: the deletion runs again,
// RetryOnConflict), then the uses counted.
qint64 CountUsesThroughLists(const QString& table, const QVariant& key, const ListOwners& locked);

// Adds to the connected database the kept references it lacks, on the tables
// and columns it has. Each one whose rows would break it is left out and
// reported (status text and log: table, column and count); so is one the
// engine refuses. One read of the catalogue when nothing is missing. Returns
// the reports (empty when every reference is in place).
QStringList AddSiteConstraints();

}  // namespace KorvaneData
