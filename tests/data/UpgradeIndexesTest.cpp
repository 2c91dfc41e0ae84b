// The fresh schema's indexes on a database that lacks them, on every engine:
// the missing ones made as schema.def declares them, those already there
// (under any name) left alone, one on their first columns only dropped,
// nothing on a column the site does not have, and a start that finds them all
// sends one read of the catalogue, no DDL.
#include "DbFixture.h"
#include "data/SqlRunner.h"
#include "data/UpgradeIndexes.h"
#include "data/schema/SchemaDef.h"

#include <functional>

namespace {

using namespace KorvaneData;

class UpgradeIndexesTest : public qvtest::DbTest {
public:
    // The indexes of a table as "name:col,col", sorted, read the engine's own way.
    QStringList indexesOf(const QString& table) const {
        QString sql;
        switch (kind()) {
        case qvtest::DbKind::MariaDB:
            sql = "SELECT CONCAT(LOWER(INDEX_NAME), ':', GROUP_CONCAT(LOWER(COLUMN_NAME) ORDER BY SEQ_IN_INDEX)) "
                  "FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = ? GROUP BY INDEX_NAME";
            break;
        case qvtest::DbKind::SQLite:
            sql = "SELECT m.name || ':' || (SELECT group_concat(name) FROM (SELECT name FROM pragma_index_info(m.name) ORDER BY seqno)) "
                  "FROM sqlite_master m WHERE m.type = 'index' AND m.tbl_name = ?";
            break;
        case qvtest::DbKind::PostgreSQL:
            sql = "SELECT indexname || ':' || replace(substring(indexdef FROM '\\((.*)\\)$'), ', ', ',') FROM pg_indexes "
                  "WHERE schemaname = current_schema() AND tablename = ?";
            break;
        }
        QStringList out;
        for (const QVariant& v : ListFromReq(sql, {table})) out << v.toString();
        out.sort();
        return out;
    }
    void dropIndex(const QString& table, const QString& name) {
        Execute(kind() == qvtest::DbKind::MariaDB ? QString("DROP INDEX %1 ON %2").arg(name, table) : QString("DROP INDEX %1").arg(name));
    }
    static qint64 statementsOfAdd() {
        const qint64 before = KorvaneData::StatementCount;
        AddSiteIndexes();
        return KorvaneData::StatementCount - before;
    }
};

// Each listed index is one the fresh schema declares, under the name it
// gives, so that both kinds of site end up with the same indexes; a fresh
// database holds them all and the step costs its one read.
TEST_P(UpgradeIndexesTest, FreshSchemaDeclaresEveryListedIndex) {
    for (const SiteIndex& ix : SiteIndexes()) {
        SCOPED_TRACE(ix.name.toStdString());
        EXPECT_TRUE(indexesOf(ix.table).contains(ix.name + ":" + ix.columns.join(','))) << indexesOf(ix.table).join(' ').toStdString();
        const KorvaneData::schema::Table* t = KorvaneData::schema::ProjectSchema().table(ix.table);
        ASSERT_NE(t, nullptr);
        EXPECT_TRUE(std::any_of(t->indexes.cbegin(), t->indexes.cend(), [&](const KorvaneData::schema::Index& d) { return d.columns == ix.columns; }));
    }
    EXPECT_EQ(statementsOfAdd(), 1);
}

// What a site may hold instead of the fresh schema's index, and what the
// step leaves on the table.
TEST_P(UpgradeIndexesTest, MissingIndexesAreMadeAsDeclared) {
    struct Case {
        const char* what;
        const char* table;
        std::function<void(UpgradeIndexesTest&)> before;
        int made;  // CREATE and DROP INDEX statements sent
        // The table's indexes after, from its fresh ones: renamed from -> to, or dropped.
        std::function<void(QStringList&)> expected;
    };
    const Case cases[] = {
        {"a series' operations in date order, where the last version had the date alone", "stock_op",
         [](UpgradeIndexesTest& t) {
             t.dropIndex("stock_op", "ix_stock_op_idstockserie_dateheureop_idstockop_lettrech_42c8");
             Execute("CREATE INDEX ix_stock_op_idstockserie_dateheureop ON stock_op (idstockserie, dateheureop)");
         },
         2, [](QStringList&) {}},
        {"a dated lookup", "preplanning", [](UpgradeIndexesTest& t) { t.dropIndex("preplanning", "ix_preplanning_datepreplanning"); }, 1,
         [](QStringList&) {}},
        {"the board's transfer lines by destination", "commande_produit",
         [](UpgradeIndexesTest& t) { t.dropIndex("commande_produit", "ix_commande_produit_iddepotdest"); }, 1, [](QStringList&) {}},
        {"the same columns under another name", "commande_mp",
         [](UpgradeIndexesTest& t) {
             t.dropIndex("commande_mp", "ix_commande_mp_idmp");
             Execute("CREATE INDEX old_idmp ON commande_mp (idmp)");
         },
         0, [](QStringList& e) { e.replaceInStrings("ix_commande_mp_idmp:", "old_idmp:"); }},
        {"an earlier version's index on the first of its columns", "fab_mp",
         [](UpgradeIndexesTest& t) {
             t.dropIndex("fab_mp", "ix_fab_mp_idstockop_idfab");
             Execute("CREATE INDEX ix_fab_mp_idstockop ON fab_mp (idstockop)");
         },
         2, [](QStringList&) {}},
        {"an earlier version's index on the raw material alone", "fab_mp",
         [](UpgradeIndexesTest& t) {
             for (const SiteIndex& ix : SiteIndexes())
                 if (ix.table == "fab_mp" && ix.columns.first() == "idmp") t.dropIndex("fab_mp", ix.name);
             Execute("CREATE INDEX ix_fab_mp_idmp ON fab_mp (idmp)");
         },
         2, [](QStringList&) {}},
        {"a column the site does not have yet", "commande_produit",
         [](UpgradeIndexesTest& t) {
             t.dropIndex("commande_produit", "ix_commande_produit_iddepotdest");
             Execute("ALTER TABLE commande_produit DROP COLUMN iddepotdest");
         },
         0, [](QStringList& e) { e.removeAll("ix_commande_produit_iddepotdest:iddepotdest"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QStringList expected = indexesOf(c.table);
        c.before(*this);
        EXPECT_EQ(statementsOfAdd(), 1 + c.made);
        c.expected(expected);
        expected.sort();
        EXPECT_EQ(indexesOf(c.table), expected);
        EXPECT_EQ(statementsOfAdd(), 1);  // once there, only the read
    }
    if (kind() == qvtest::DbKind::SQLite) {
        // Made again with its column, the index is the one the board's read takes.
        Execute("ALTER TABLE commande_produit ADD COLUMN iddepotdest INT NULL");
        EXPECT_EQ(statementsOfAdd(), 2);
        QString plan;
        for (KorvaneData::RecordSet rs = OpenReq("EXPLAIN QUERY PLAN SELECT idproduit FROM commande_produit WHERE iddepotdest = ?", {2}); !rs.Eof();
             rs.MoveNext())
            plan += rs.Field("detail").toString();
        EXPECT_TRUE(plan.contains("ix_commande_produit_iddepotdest")) << qPrintable(plan);
    }
}

QV_DB_TEST_SUITE(UpgradeIndexesTest);

}  // namespace
