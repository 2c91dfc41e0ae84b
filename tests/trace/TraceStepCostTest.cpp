// What one trace step costs, counted in statements on the small mill, on
// every engine: the order lines of a batch name their raw-material lines
// from one statement, not one per line and raw material; a series with
// thousands of operations gives its newest batches along the date index,
// without sorting them all; a client's lines by product read which line goes
// in which group, and a group reads its own lines only when it is opened.
#include "TraceLinkMill.h"
#include "data/SqlRunner.h"
#include "trace/TraceExplorer.h"
#include "trace/TraceKinds.h"

#include <QRegularExpression>

#include <functional>

namespace {

using Trace::TraceExplorer;

class TraceStepCostTest : public qvtest::TraceLinkDbTest {
protected:
    // The node's children: tags, or "[caption]" for an unread group.
    static QStringList tags(const TraceExplorer& x, int node) {
        QStringList out;
        for (int c : x.tree.node(node).children)
            out << (x.tree.node(c).tag.isEmpty() ? "[" + x.tree.node(c).text + "]" : x.tree.node(c).tag);
        return out;
    }
    // Follows the link from a root for the record; the statements it sent.
    qint64 follow(TraceExplorer& x, int& root, const QString& tag, const QString& link) {
        root = x.tree.add(-1, {}, "root", tag);
        x.currentLink = link;
        const qint64 before = qv::StatementCount;
        x.Follow(root, false);
        return qv::StatementCount - before;
    }
    // Each child's caption as a node read on its own shows it.
    void expectCaptionsAsAlone(const TraceExplorer& x, int node, const QString& kind, const QString& table) {
        for (int c : x.tree.node(node).children) {
            const QString id = Trace::SplitTag(x.tree.node(c).tag).id;
            qv::RecordSet rs = KorvaneData::OpenReq("SELECT " + table + ".*, commande.datesouhaitee FROM " + table +
                                                    " LEFT JOIN commande ON commande.idcommande = " + table + ".idcommande WHERE " +
                                                    table + ".idproduit = ?",
                                                    {id.toInt()});
            EXPECT_EQ(x.tree.node(c).text, Trace::NodeCaption(kind, rs)) << qPrintable(id);
            KorvaneData::CloseRs(rs);
        }
    }
};

// Batch 20 made ten lines of one order, each with three raw materials added
// by weight: the names came one statement per line and raw material (40 for
// the step); now the step sends its query and one for every supplement.
TEST_P(TraceStepCostTest, BatchLinesNameTheirRawMaterialsAtOnce) {
    for (int m = 0; m < 3; ++m) insertRow("mp", {{"idmp", 80 + m}, {"nommp", QString("Additif %1").arg(m)}});
    for (int i = 0; i < 10; ++i) {
        insertRow("commande_produit", {{"idproduit", 100 + i}, {"idcommande", 30}, {"nomproduit", "Porc finition"},
                                       {"quantitecommandee", 1000 + i}, {"datelivraison", QString("2024031%1").arg(i) + "0800"}});
        insertRow("commande_fab", {{"idcommandefab", 10 + i}, {"idproduit", 100 + i}, {"idfab", 20}, {"quantite", 100}});
        for (int m = 0; m < 3; ++m)
            insertRow("commande_mp", {{"idcommandemp", 100 + 3 * i + m}, {"idproduit", 100 + i}, {"idmp", 80 + (i + m) % 3},
                                      {"pourcentmp", 0}, {"quantitecommandemp", 5 + m}});
    }
    TraceExplorer x;
    int root = -1;
    EXPECT_EQ(follow(x, root, "fab#20", "produitstout"), 2);
    EXPECT_EQ(tags(x, root).size(), 11);
    expectCaptionsAsAlone(x, root, "commande_produit", "commande_produit");
    EXPECT_TRUE(x.tree.node(x.tree.node(root).children.first()).text.contains("+ Additif"));
}

// Series 11 with 5,100 operations and 60 batches drawn on it: the newest 50
// batches, newest first, found along the batch-date index (SQLite says it
// sorts nothing) by plain reads, no subquery; without the cap, and for a
// series of a few operations (the catalogue's test), the one sorted query.
TEST_P(TraceStepCostTest, LargeSeriesGivesItsNewestBatchesAlongTheDateIndex) {
    const auto many = [](const QString& head, int from, int to, const std::function<QString(int)>& row) {
        for (int start = from; start < to; start += 500) {
            QStringList rows;
            for (int i = start; i < std::min(to, start + 500); ++i) rows << row(i);
            KorvaneData::Execute(head + rows.join(", "));
        }
    };
    many("INSERT INTO stock_op (idstockop, idstockserie, quantiteop, nocellule, lettrechangement, dateheureop) VALUES ", 1000, 6100,
         [](int i) { return QString("(%1, 11, -10, 'C3', 'S', '2024%2')").arg(i).arg(10000000 + i); });
    // Dates out of step with the identifiers, so that the order is the dates'.
    many("INSERT INTO fab (idfab, nomfab, quantitefab, dateheurefab) VALUES ", 0, 60,
         [](int i) { return QString("(%1, 'Truie', 1000, '2024%2')").arg(300 + i).arg(10000000 + (i * 37) % 60 * 100); });
    many("INSERT INTO fab_mp (idfabmp, idfab, idmp, pourcentmp, quantitefabmp, dateheure, idstockop) VALUES ", 0, 60,
         [](int i) { return QString("(%1, %2, 5, 50, 500, '202403061005', %3)").arg(400 + i).arg(300 + i).arg(1000 + i * 80); });
    QStringList newest;
    for (const QVariant& v : KorvaneData::ListFromReq("SELECT idfab FROM fab WHERE idfab >= 300 ORDER BY dateheurefab DESC"))
        newest << "fab#" + v.toString();
    newest = newest.mid(0, Trace::GroupCap);

    TraceExplorer x;
    int root = -1;
    statements();
    // The step's statements, then each batch's caption names its raw materials.
    EXPECT_EQ(follow(x, root, "stock_serie#11", "fabtout"), 4 + Trace::GroupCap);
    EXPECT_EQ(tags(x, root).mid(0, Trace::GroupCap), newest);
    EXPECT_EQ(tags(x, root).size(), Trace::GroupCap + 1);  // the more node
    const QStringList sent = statements().filter(QRegularExpression("^SELECT (COUNT|idfab|DISTINCT fab_mp|\\* FROM fab )"));
    ASSERT_EQ(sent.size(), 4) << qPrintable(sent.join('\n'));
    EXPECT_TRUE(sent[1].startsWith("SELECT idfab FROM fab ORDER BY dateheurefab DESC LIMIT 500")) << qPrintable(sent[1]);
    EXPECT_TRUE(sent[2].startsWith("SELECT DISTINCT fab_mp.idfab FROM fab_mp WHERE fab_mp.idfab IN (")) << qPrintable(sent[2]);
    EXPECT_TRUE(sent[3].startsWith("SELECT * FROM fab WHERE idfab IN (")) << qPrintable(sent[3]);
    for (const QString& s : sent.mid(1)) EXPECT_FALSE(s.contains("IN (SELECT") || s.contains("EXISTS") || s.contains("JOIN")) << qPrintable(s);
    if (GetParam() == qvtest::DbKind::SQLite) {
        QString plan;
        for (qv::RecordSet rs = KorvaneData::OpenReq("EXPLAIN QUERY PLAN " + sent[1].section(" [", 0, 0)); !rs.Eof(); rs.MoveNext())
            plan += rs.Field("detail").toString() + "\n";
        EXPECT_FALSE(plan.contains("TEMP B-TREE")) << qPrintable(plan);
        EXPECT_TRUE(plan.contains("dateheurefab")) << qPrintable(plan);
    }

    // Without the cap every batch comes, by the one query.
    x.limit = false;
    EXPECT_EQ(follow(x, root, "stock_serie#11", "fabtout"), 1 + 61);
    EXPECT_EQ(tags(x, root).size(), 61);
}

// The client's lines by product: the step reads only which line goes in
// which group; opening a group reads its lines (with their supplements) and
// no other group's, and opening it again reads nothing.
TEST_P(TraceStepCostTest, ProductGroupsReadTheirLinesWhenOpened) {
    for (int i = 0; i < 12; ++i)
        insertRow("commande_produit", {{"idproduit", 100 + i}, {"idcommande", 34}, {"nomproduit", QString("Produit %1").arg(i % 3)},
                                       {"quantitecommandee", 1000}, {"datelivraison", QString("2024040%1").arg(i % 9 + 1) + QString("%1").arg(1000 + i)}});
    insertRow("commande_mp", {{"idcommandemp", 100}, {"idproduit", 100}, {"idmp", 5}, {"pourcentmp", 0}, {"quantitecommandemp", 7}});
    TraceExplorer x;
    int root = -1;
    EXPECT_EQ(follow(x, root, "client#7", "produitsformule"), 1);
    const QStringList groups = {"[Porc croissance]", "[Produit 0]", "[Produit 1]", "[Produit 2]", "[Truie]"};
    EXPECT_EQ(tags(x, root), groups);
    EXPECT_EQ(x.tree.count(), 6);
    const QList<int> nodes = x.tree.node(root).children;
    for (int g : nodes) EXPECT_TRUE(x.tree.node(g).children.isEmpty());

    const qint64 before = qv::StatementCount;
    x.Expand(nodes[1]);
    EXPECT_EQ(qv::StatementCount - before, 2);
    EXPECT_EQ(tags(x, nodes[1]), QStringList({"commande_produit#100", "commande_produit#109", "commande_produit#103", "commande_produit#106"}));
    expectCaptionsAsAlone(x, nodes[1], "commande_produit", "commande_produit");
    EXPECT_TRUE(x.tree.node(x.tree.node(nodes[1]).children.at(0)).text.contains("+ Blé [7 kg]"));
    EXPECT_EQ(x.tree.count(), 10);
    for (int g : {nodes[0], nodes[2], nodes[3], nodes[4]}) EXPECT_FALSE(x.tree.node(g).pending.isEmpty());
    const qint64 again = qv::StatementCount;
    x.Expand(nodes[1]);
    EXPECT_EQ(qv::StatementCount - again, 0);
    EXPECT_EQ(x.tree.count(), 10);

    // The printout's reading: every group, with the lines the whole step used to add.
    x.ExpandAll();
    EXPECT_EQ(x.tree.count(), 6 + 15);
    EXPECT_EQ(tags(x, nodes[4]), QStringList({"commande_produit#35", "commande_produit#33"}));
}

QV_DB_TEST_SUITE(TraceStepCostTest);

}  // namespace
