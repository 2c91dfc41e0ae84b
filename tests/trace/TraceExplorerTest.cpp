// How the search and the links fill the tree: the single record as "$ROOT",
// the group node with its full count, the 50-row cap and its "..." node, the
// column groups, Develop, and the period condition.
#include "TraceMill.h"
#include "data/SqlRunner.h"
#include "trace/TraceExplorer.h"

namespace {

using KorvaneData::OpenReq;
using Trace::TraceExplorer;

class TraceExplorerTest : public qvtest::TraceDbTest {
protected:
    // Trucks 100, 101, ... named "Camion 000", "Camion 001", ...
    void trucks(int n) {
        for (int i = 0; i < n; ++i)
            insertRow("camion", {{"idcamion", 100 + i}, {"nomcamion", QString("Camion %1").arg(i, 3, 10, QChar('0'))}});
    }
    static QStringList texts(const TraceExplorer& x, int parent) {
        QStringList out;
        for (int c : x.tree.node(parent).children) out << x.tree.node(c).text;
        return out;
    }
};

TEST_P(TraceExplorerTest, OneRowIsTheRootRecord) {
    TraceExplorer x;
    EXPECT_TRUE(x.AddNodeGroupFromReq("fab", "nom", "SELECT * FROM fab WHERE nomfab = ?", {"porc croissance"}));
    ASSERT_EQ(x.tree.count(), 1);
    const int root = x.tree.findKey("$ROOT");
    ASSERT_NE(root, -1);
    EXPECT_EQ(x.tree.node(root).tag, "fab#20");
    EXPECT_EQ(x.tree.node(root).text, "Fab. Porc croissance (4t) + Lysine [12 kg] [20, 06/03/2024]");
    EXPECT_EQ(x.tree.node(root).image, Trace::ImgRecord);
    // Nothing found: nothing added, the caller says so.
    TraceExplorer empty;
    EXPECT_FALSE(empty.AddNodeGroupFromReq("fab", "nom", "SELECT * FROM fab WHERE nomfab = ?", {"Veau"}));
    EXPECT_EQ(empty.tree.count(), 0);
}

// The cap of a search: 50 rows and 51 rows both show 50 and "..."; the group
// caption counts every row; without the cap every row shows.
TEST_P(TraceExplorerTest, SearchGroupCap) {
    trucks(51);
    struct Case {
        int rows;
        bool limit;
        int children;
        bool more;
    };
    for (const Case& c : {Case{10, true, 10, false}, Case{50, true, 51, true}, Case{51, true, 51, true},
                          Case{51, false, 51, false}}) {
        SCOPED_TRACE(c.rows);
        TraceExplorer x;
        x.searchText = "Camion*";
        x.limit = c.limit;
        ASSERT_TRUE(x.AddNodeGroupFromReq("camion", "nom",
                                          "SELECT * FROM camion WHERE idcamion >= ? AND idcamion < ? ORDER BY idcamion",
                                          {100, 100 + c.rows}));
        const int root = x.tree.findKey("$ROOT");
        const Trace::TraceNode& group = x.tree.node(root);
        EXPECT_EQ(group.text, QString("Camions (nom = Camion* [%1])").arg(c.rows));
        EXPECT_EQ(group.tag, "");
        EXPECT_EQ(group.image, Trace::ImgFolderOpen);
        EXPECT_EQ(group.selectedImage, Trace::ImgFolderClosed);
        EXPECT_TRUE(group.expanded);  // the first child is shown whatever Develop says
        EXPECT_EQ(x.tree.roots().size(), 1);
        ASSERT_EQ(group.children.size(), c.children);
        EXPECT_EQ(x.tree.node(group.children.first()).tag, "camion#100");
        const Trace::TraceNode& last = x.tree.node(group.children.last());
        EXPECT_EQ(last.text == "...", c.more);
        if (c.more) {
            EXPECT_EQ(last.tag, "");
            EXPECT_EQ(last.key, "");
            EXPECT_EQ(last.image, Trace::ImgRecord);
            EXPECT_EQ(x.tree.node(group.children.at(49)).tag, "camion#149");
        }
    }
}

// A link's rows go under the traced node; the cap adds "..." after the
// fiftieth child even when there is no fifty-first row.
TEST_P(TraceExplorerTest, LinkGroupCap) {
    trucks(50);
    for (bool limit : {true, false}) {
        TraceExplorer x;
        x.limit = limit;
        const int root = x.tree.add(-1, "$ROOT", "root", "planning#40");
        x.tracedNode = root;
        KorvaneData::RecordSet rs = OpenReq("SELECT * FROM camion WHERE idcamion >= ? ORDER BY idcamion", {100});
        x.AddNodeTraceGroup("camion", rs);
        KorvaneData::CloseRs(rs);
        const QStringList got = texts(x, root);
        EXPECT_EQ(got.size(), limit ? 51 : 50);
        EXPECT_EQ(got.last() == "...", limit);
        EXPECT_EQ(got.first(), "Camion 000 [100]");
    }
}

// Rows grouped by a column: a new group each time the value changes, NULL
// never opens one, the rows before any group sit under the traced node.
TEST_P(TraceExplorerTest, GroupsByColumnValue) {
    TraceExplorer x;
    const int root = x.tree.add(-1, "$ROOT", "GAEC", "client#7");
    x.tracedNode = root;
    KorvaneData::RecordSet rs = OpenReq(
        "SELECT c.*, CASE WHEN c.idproduit = 35 THEN NULL ELSE c.nomproduit END AS groupe FROM commande_produit c "
        "ORDER BY CASE c.idproduit WHEN 35 THEN 0 WHEN 31 THEN 1 WHEN 33 THEN 2 END");
    x.AddNodeTraceByGroup("commande_produit", "groupe", rs);
    KorvaneData::CloseRs(rs);
    // 35 (NULL) first: under the traced node; then 31 opens "Porc croissance", 33 opens "Truie".
    EXPECT_EQ(texts(x, root), QStringList({"Produit Truie (1t) [35]", "Porc croissance", "Truie"}));
    const int porc = x.tree.node(root).children.at(1);
    EXPECT_EQ(x.tree.node(porc).tag, "");
    EXPECT_EQ(x.tree.node(porc).image, Trace::ImgFolderOpen);
    EXPECT_EQ(texts(x, porc).size(), 1);
    EXPECT_EQ(x.tree.node(x.tree.node(porc).children.first()).tag, "commande_produit#31");

    // Rows out of order: one value heads two groups.
    TraceExplorer y;
    y.tracedNode = y.tree.add(-1, "$ROOT", "GAEC", "client#7");
    KorvaneData::RecordSet rs2 = OpenReq("SELECT * FROM commande_produit ORDER BY idproduit");
    y.AddNodeTraceByGroup("commande_produit", "nomproduit", rs2);
    KorvaneData::CloseRs(rs2);
    EXPECT_EQ(texts(y, y.tracedNode), QStringList({"Porc croissance", "Truie"}));
    KorvaneData::RecordSet rs3 = OpenReq("SELECT * FROM commande_produit WHERE idproduit IN (31, 33, 35) ORDER BY nomproduit DESC, idproduit");
    TraceExplorer z;
    z.tracedNode = z.tree.add(-1, "$ROOT", "GAEC", "client#7");
    z.AddNodeTraceByGroup("commande_produit", "idcommande", rs3);
    KorvaneData::CloseRs(rs3);
    // Truie 33 (order 30), Truie 35 (order 34), Porc 31 (order 30): "30" heads two groups.
    EXPECT_EQ(texts(z, z.tracedNode), QStringList({"30", "34", "30"}));
}

// Develop on: each node a link adds shows its parent's first child; off: the
// traced node is left as it was.
TEST_P(TraceExplorerTest, DevelopShowsTheFirstChild) {
    for (bool develop : {true, false}) {
        TraceExplorer x;
        x.develop = develop;
        const int root = x.tree.add(-1, "$ROOT", "root", "fab#20");
        const int child = x.tree.add(root, {}, "child", "fab#20");
        x.tracedNode = child;
        KorvaneData::RecordSet rs = OpenReq("SELECT * FROM fab_mp ORDER BY idfabmp");
        x.AddNodeTraceGroup("fab_mp", rs);
        KorvaneData::CloseRs(rs);
        EXPECT_EQ(x.tree.node(child).expanded, develop);
        EXPECT_EQ(x.tree.scrolledTo(), develop ? x.tree.node(child).children.first() : -1);
    }
}

TEST_P(TraceExplorerTest, KindOutsideTheTableGetsAnEmptyCaption) {
    TraceExplorer x;
    ASSERT_TRUE(x.AddNodeGroupFromReq("silo", "nom", "SELECT * FROM mp WHERE idmp = ?", {5}));
    const int root = x.tree.findKey("$ROOT");
    EXPECT_EQ(x.tree.node(root).text, "");
    EXPECT_EQ(x.tree.node(root).tag, "silo#0");
}

// The period condition, and that it keeps the rows it should on the database.
TEST_P(TraceExplorerTest, PeriodCondition) {
    TraceExplorer x;
    x.debut = QDate(2024, 3, 5);
    x.fin = QDate(2024, 3, 7);
    EXPECT_EQ(x.GetDate("dateheurefab", 12, " AND ("), "");
    x.period = true;
    EXPECT_EQ(x.GetDate("dateheurefab", 12, " AND ("), " AND (dateheurefab >= '202403050000' AND dateheurefab < '202403080000')");
    EXPECT_EQ(x.GetDate("dateechange", 8, " AND ("), " AND (dateechange >= '20240305' AND dateechange < '20240308')");
    struct Case {
        const char* stamp;
        bool inside;
    };
    for (const Case& c : {Case{"202403050000", true}, Case{"202403072359", true}, Case{"202403080000", false},
                          Case{"202403042359", false}}) {
        KorvaneData::Execute("UPDATE fab SET dateheurefab = ? WHERE idfab = 20", {c.stamp});
        EXPECT_EQ(KorvaneData::GetCount("SELECT COUNT(*) FROM fab WHERE 1 = 1" + x.GetDate("dateheurefab", 12, " AND (")),
                  c.inside ? 1 : 0)
            << c.stamp;
    }
    KorvaneData::Execute("UPDATE echange_client SET dateechange = ? WHERE idechange = 52", {"20240305"});
    EXPECT_EQ(KorvaneData::GetCount("SELECT COUNT(*) FROM echange_client WHERE 1 = 1" + x.GetDate("dateechange", 8, " AND (")), 1);
    KorvaneData::Execute("UPDATE echange_client SET dateechange = ? WHERE idechange = 52", {"20240308"});
    EXPECT_EQ(KorvaneData::GetCount("SELECT COUNT(*) FROM echange_client WHERE 1 = 1" + x.GetDate("dateechange", 8, " AND (")), 0);
}

QV_DB_TEST_SUITE(TraceExplorerTest);

}  // namespace
