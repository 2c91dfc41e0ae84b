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

namespace KorvaneData::upgrade {
// Told after each action of a step has run (version of the step, action
// number from 1). Tests watch the steps with it and make it throw to break a
// step part-way; the program sets none.
class ActionProbe {
public:
    virtual ~ActionProbe() = default;
    virtual void ActionRan(int version, int action) = 0;
};
// Puts a probe in place (not owned; null for none) and gives back the previous one.
ActionProbe* SetActionProbe(ActionProbe* probe);
}  // namespace KorvaneData::upgrade

namespace KorvaneData {
// The "Interface..." stage of the loading sequence: plug-ins, then the schema
// upgrade; both skipped when the command line holds /safemode.
void SplashLoadInterf();
}  // namespace KorvaneData

namespace KorvaneData {
// Runs the steps from the database's version up to the program's (none on
// other engines, without a row Version, or at or above the program's
// version), then, at the program's version, brings the tables to the fresh
// schema's description (ConvergeSiteSchema, data/SiteSchema.h), adds the
// fresh schema's indexes the database lacks (AddSiteIndexes) and the references it can take
// (AddSiteConstraints, data/References.h: rows that would break one are
// reported, never deleted). Failures pass up to the caller.
void UpgradeSchema();
}  // namespace KorvaneData
