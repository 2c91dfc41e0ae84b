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

namespace qv::upgrade {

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

// The upgrade script run by the stock step, one statement per line.
inline const QString ScriptFileName = QStringLiteral("polvandre.sql");

}  // namespace qv::upgrade
