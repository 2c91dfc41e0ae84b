#pragma once
// The schema upgrade chain: a MariaDB/MySQL database older than the program
// is brought up to the program's version at start-up, one numbered step at a
// time (250 ... 258, then 260 ... 289; there is no 259). Fresh databases of
// every engine are made at the program's version, so other engines never
// need it.
//
// A step that fails stops the chain with the row Version on that step; the
// next start runs the step again from its first action, each action checking
// first whether its effect is already there (UpgradeSteps.h).
#include <functional>

namespace qv::hooks {
// The stock conversion (KorvaneAppData::ConvertStocks of the stock library),
// run by the step that replaces the older stock tables.
inline std::function<void()> convertStocks;
// Called after each action of a step has run (version of the step, action
// number from 1). Tests make it throw to break a step part-way.
inline std::function<void(int version, int action)> upgradeActionRan;
}  // namespace qv::hooks

namespace KorvaneAppConfig {
// The "Interface..." stage of the loading sequence: plug-ins, then the schema
// upgrade; both skipped when the command line holds /safemode.
void SplashLoadInterf();
}  // namespace KorvaneAppConfig

namespace KorvaneData {
// Runs the steps from the database's version up to the program's. Does
// nothing on other engines, without a row Version, or at or above the
// program's version. Failures pass up to the caller.
void UpgradeSchema();
}  // namespace KorvaneData
