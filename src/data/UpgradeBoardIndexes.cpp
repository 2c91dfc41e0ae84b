#include "data/UpgradeBoardIndexes.h"

#include "data/Dialect.h"
#include "data/SqlRunner.h"
#include "data/UpgradeChecks.h"

namespace KorvaneData {

namespace {

// Named as the fresh schema names it, so that both kinds of site compare equal.
const QString Table = QStringLiteral("commande_produit");
const QString Column = QStringLiteral("iddepotdest");
const QString Name = QStringLiteral("ix_commande_produit_iddepotdest");

// Asked of the catalogue first: a CREATE INDEX that finds the index there
// would still wait for a lock on the table behind other workstations' writes.
bool needed() {
    const QString type = qv::CurrentDialect().typeName();
    if (type == QLatin1String("sqlite"))
        return GetCount(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name = ?"), {Name}) == 0;
    if (type == QLatin1String("psql"))
        return GetCount(QStringLiteral("SELECT COUNT(*) FROM pg_indexes WHERE schemaname = current_schema() AND indexname = ?"), {Name}) == 0;
    return qv::upgrade::ColumnExists(Table, Column) && !qv::upgrade::IndexExists(Table, {Column});
}

}  // namespace

void AddBoardIndexes() {
    if (needed()) Execute(QStringLiteral("CREATE INDEX %1 ON %2 (%3)").arg(Name, Table, Column));
}

}  // namespace KorvaneData
