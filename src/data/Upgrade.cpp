#include "data/Upgrade.h"
#include "data/LockCheck.h"

#include "data/Dialect.h"
#include "data/SiteSettings.h"
#include "data/SiteSchema.h"
#include "data/References.h"
#include "data/SqlRunner.h"
#include "data/TableEngines.h"
#include "data/UpgradeChecks.h"
#include "data/UpgradeIndexes.h"
#include "data/UpgradeSteps.h"
#include "data/UpgradeStockSums.h"
#include "data/schema/SchemaDef.h"
#include "base/AppState.h"
#include "base/Compat.h"
#include "base/ErrorHandler.h"
#include "base/Platform.h"
#include "base/Services.h"

#include <QSet>

#include <utility>

namespace KorvaneData::upgrade {

namespace {
ActionProbe* g_probe = nullptr;
}  // namespace

ActionProbe* SetActionProbe(ActionProbe* probe) { return std::exchange(g_probe, probe); }

}  // namespace KorvaneData::upgrade

namespace KorvaneData {

namespace {

void runAction(const KorvaneData::upgrade::Action& action, const KorvaneData::upgrade::StepRun& run) {
    if (action.move) {
        action.move(run);
        return;
    }
    if (action.needed && !action.needed()) return;
    for (const QString& sql : KorvaneData::upgrade::PendingStatements(action.sql)) Execute(sql);
}

void runStep(const KorvaneData::upgrade::Step& step) {
    const KorvaneData::upgrade::StepRun run{KorvaneFunctions::SysClock().ticks()};
    for (qsizetype i = 0; i < step.actions.size(); ++i) {
        runAction(step.actions[i], run);
        if (KorvaneData::upgrade::g_probe) KorvaneData::upgrade::g_probe->ActionRan(step.version, int(i) + 1);
    }
}

// The stock running sums are this program's own: the chain, which follows
// the older program's versions, never makes them, so a database it brought
// up would compute every stock total from the whole ledger. Made here (empty
// when no chain ran: the stock fills them per series the first time it needs
// them); at the end of a chain that ran, marked to be filled from the ledger
// once the tables are converted. True when they are due.
bool createOwnTables(bool chainRan) {
    const KorvaneData::Dialect& dialect = KorvaneData::CurrentDialect();
    QSet<QString> present;
    for (const QVariant& t : ListFromReq(dialect.tableListSql())) present.insert(t.toString().toLower());
    bool due = chainRan || present.contains(QLatin1String(StockSumsDueTable));
    for (const char* name : {"stock_cumul", "stock_cumul_cellule"}) {
        if (present.contains(QLatin1String(name))) continue;
        for (const QString& sql : dialect.createTable(*KorvaneData::schema::ProjectSchema().table(QLatin1String(name)))) Execute(sql);
    }
    if (due) MarkStockSumsDue();
    return due;
}

}  // namespace

void UpgradeSchema() {
    const KorvaneData::lockcheck::Pause alone;  // the tables themselves change, at start-up, before any save
    if (!KorvaneData::CurrentDialect().upgradesSchema()) {
        ConvergeSiteSchema();
        AddSiteIndexes();
        AddSiteConstraints();
        return;
    }
    const qint16 program = KorvaneFunctions::ProgramVersion;
    // A whole number, halves to even; any other text fails here, before any step.
    int version = StoredVersion(program);
    bool chainRan = false;
    for (const KorvaneData::upgrade::Step& step : KorvaneData::upgrade::Steps()) {
        if (version >= program) break;
        if (step.version != version) continue;
        runStep(step);
        chainRan = true;
        version = step.next;
        SetBaseOption(QStringLiteral("Version"), QString::number(version));
    }
    const bool sumsDue = version >= program && createOwnTables(chainRan);
    ConvertTablesToInnoDB();
    // The columns, defaults and indexes the program relies on, as a fresh
    // database has them, before the references are added between them.
    if (version >= program) ConvergeSiteSchema();
    if (version >= program) AddSiteIndexes();
    // On InnoDB tables only, with their final columns and indexes.
    if (version >= program) AddSiteConstraints();
    // Once the ledger is InnoDB with its final columns: without them, the
    // first operation on each raw material would rebuild its series from its
    // whole ledger.
    if (sumsDue) BuildStockSums();
}

}  // namespace KorvaneData

namespace KorvaneData {

void SplashLoadInterf() {
    using namespace KorvaneFunctions;
    return Trap("AppConfig.SplashLoadInterf", Propagate, {}, [&] {
        if (CmdParams.value(QStringLiteral("safemode")) == QLatin1String("1")) return;
        if (KorvaneFunctions::ShellServices* shell = KorvaneFunctions::services::shell.get()) shell->LoadPlugins();
        KorvaneData::UpgradeSchema();
    });
}

}  // namespace KorvaneData
