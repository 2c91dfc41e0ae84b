// The link indexes a site brought up by the upgrade chain lacks, added after
// the chain on MariaDB: the missing ones made as the fresh schema declares
// them, those already there (under any name) left alone.
#include "DbFixture.h"
#include "data/SqlRunner.h"
#include "data/UpgradeIndexes.h"

namespace {

using namespace KorvaneData;

// The indexes of a table as "name:col,col".
QStringList indexesOf(const QString& table) {
    QStringList out;
    for (const QVariant& v : ListFromReq(QStringLiteral("SELECT CONCAT(INDEX_NAME, ':', GROUP_CONCAT(COLUMN_NAME ORDER BY SEQ_IN_INDEX)) "
                                                        "FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = DATABASE() "
                                                        "AND TABLE_NAME = ? GROUP BY INDEX_NAME ORDER BY INDEX_NAME"),
                                         {table}))
        out << v.toString();
    return out;
}

class UpgradeIndexesTest : public qvtest::DbTest {};

TEST_P(UpgradeIndexesTest, MissingLinkIndexesAreMade) {
    const QStringList fresh = indexesOf("stock_op") + indexesOf("preplanning") + indexesOf("commande_mp");
    Execute("DROP INDEX ix_stock_op_idstockserie_dateheureop ON stock_op");
    Execute("DROP INDEX ix_preplanning_datepreplanning ON preplanning");
    // The same columns under another name count as there.
    Execute("DROP INDEX ix_commande_mp_idmp ON commande_mp");
    Execute("CREATE INDEX old_idmp ON commande_mp (idmp)");

    AddLinkIndexes();
    QStringList after = indexesOf("stock_op") + indexesOf("preplanning") + indexesOf("commande_mp");
    after.replaceInStrings("old_idmp:", "ix_commande_mp_idmp:");
    after.sort();
    QStringList expected = fresh;
    expected.sort();
    EXPECT_EQ(after, expected);

    // Nothing missing: the two reads and no more.
    const qint64 before = qv::StatementCount;
    AddLinkIndexes();
    EXPECT_EQ(qv::StatementCount - before, 2);
}

INSTANTIATE_TEST_SUITE_P(Db, UpgradeIndexesTest, ::testing::Values(qvtest::DbKind::MariaDB), qvtest::DbKindParamName());

}  // namespace
