// The planning board's index on commande_produit.iddepotdest on every engine:
// a fresh database has it; a site made before, without it, gets it at its
// next start, and a start that finds it sends no DDL.
#include "DbFixture.h"
#include "data/SqlRunner.h"
#include "data/UpgradeBoardIndexes.h"

namespace {

using KorvaneData::Execute;
using KorvaneData::GetCount;

class UpgradeBoardIndexesTest : public qvtest::DbTest {
protected:
    bool hasIndex() const {
        if (GetParam() == qvtest::DbKind::SQLite)
            return GetCount("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name = 'ix_commande_produit_iddepotdest'") == 1;
        if (GetParam() == qvtest::DbKind::PostgreSQL)
            return GetCount("SELECT COUNT(*) FROM pg_indexes WHERE schemaname = current_schema() AND indexname = 'ix_commande_produit_iddepotdest'") == 1;
        return GetCount("SELECT COUNT(*) FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = 'commande_produit' "
                        "AND INDEX_NAME = 'ix_commande_produit_iddepotdest' AND COLUMN_NAME = 'iddepotdest'") == 1;
    }
    static qint64 added() {
        const qint64 before = qv::StatementCount;
        KorvaneData::AddBoardIndexes();
        return qv::StatementCount - before;
    }
};

TEST_P(UpgradeBoardIndexesTest, AddedWhereMissingOnly) {
    ASSERT_TRUE(hasIndex());
    const qint64 checks = added();  // the catalogue asked, nothing made
    EXPECT_LE(checks, 2);
    EXPECT_TRUE(hasIndex());

    Execute(GetParam() == qvtest::DbKind::MariaDB ? "DROP INDEX ix_commande_produit_iddepotdest ON commande_produit"
                                           : "DROP INDEX ix_commande_produit_iddepotdest");
    ASSERT_FALSE(hasIndex());
    EXPECT_EQ(added(), checks + 1);
    EXPECT_TRUE(hasIndex());
    EXPECT_EQ(added(), checks);
    if (GetParam() == qvtest::DbKind::SQLite) {
        QString plan;
        for (qv::RecordSet rs = KorvaneData::OpenReq("EXPLAIN QUERY PLAN SELECT idproduit FROM commande_produit WHERE iddepotdest = ?", {2});
             !rs.Eof(); rs.MoveNext())
            plan += rs.Field("detail").toString();
        EXPECT_TRUE(plan.contains("ix_commande_produit_iddepotdest")) << qPrintable(plan);
    }
}

QV_DB_TEST_SUITE(UpgradeBoardIndexesTest);

}  // namespace
