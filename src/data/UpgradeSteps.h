#pragma once
// The numbered steps of the schema upgrade chain, as data.
//
// Every action of a step must be safe to run again after any later action of
// the same step has run: a step broken part-way runs again from its first
// action at the next start. Schema statements get that from the checks of
// UpgradeChecks.h; the few data statements that are not naturally repeatable
// carry a `needed` test, and data moves check for their own rows.
#include <QList>
#include <QString>
#include <functional>

namespace KorvaneData::upgrade {

// What the actions of one step share while it runs.
struct StepRun {
    qint64 startTicks = 0;  // SysClock().ticks() when the step began
};

struct Action {
    // A statement, sent as it stands once its schema checks pass ...
    QString sql;
    // ... and, for a data statement, whether it still has work to do.
    std::function<bool()> needed;
    // Or a data move or a status message, doing its own checks.
    std::function<void(const StepRun&)> move;
};

struct Step {
    int version;  // the database version the step applies to
    int next;     // the version it leaves
    QList<Action> actions;
};

// In ascending order of version.
const QList<Step>& Steps();

// The data moves of the later steps, on the tables as their step has them;
// each leaves rows it already moved as they are.
// Adjustments dated "dd/mm/yyyy ..." get the date-time text of midnight that day.
void RepairAdjustmentDates();
// A batch's raw-material use dated in the 1900s takes the date of the batch
// line that points to it (of the highest-numbered one when there are several).
void DatesFromBatchLines();
// Clients that never ordered get status 8, client 1 aside; with no order at
// all, no client changes.
void MarkClientsWithoutOrders();
// The stock of each raw material with a current series, in its depot.
void FillStockDepot();
// Every shown formula, in depot 11.
void FillFormuleDepot();

// The upgrade script run by the stock step, one statement per line.
inline const QString ScriptFileName = QStringLiteral("polvandre.sql");

}  // namespace KorvaneData::upgrade
