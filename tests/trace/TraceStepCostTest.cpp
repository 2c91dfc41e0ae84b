// What one trace step costs, counted in statements on the small mill, on
// every engine: the order lines of a batch name their raw-material lines
// from one statement, not one per line and raw material; a series with
// thousands of operations gives its newest batches and lines along the date
// index, as a raw material of thousands of batch lines its newest batches,
// without sorting them all; a client's lines by product read which line goes
// in which group, and a group reads its own lines only when it is opened.
#include "TraceLinkMill.h"
#include "data/SqlRunner.h"
#include "trace/TraceExplorer.h"
#include "trace/TraceKinds.h"
#include "trace/TraceReports.h"

#include <QDateTime>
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
        const qint64 before = KorvaneData::StatementCount;
        x.Follow(root, false);
        return KorvaneData::StatementCount - before;
    }
    // Each child's caption as a node read on its own shows it.
    void expectCaptionsAsAlone(const TraceExplorer& x, int node, const QString& kind, const QString& table) {
        for (int c : x.tree.node(node).children) {
            const QString id = Trace::SplitTag(x.tree.node(c).tag).id;
            KorvaneData::RecordSet rs = KorvaneData::OpenReq("SELECT " + table + ".*, commande.datesouhaitee FROM " + table +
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

// Series 11 with 5,100 operations, each drawn by a line of one of 60
// batches of raw material 5: the series' batches, the raw material's batches
// and the series' batch lines, the newest 50 newest first, found along their
// date index (SQLite says it sorts nothing) by plain reads, no subquery;
// without the cap, and for a node of few uses (the catalogue's test), the
// link's own sorted query.
TEST_P(TraceStepCostTest, LongHistoriesGiveTheirNewestRowsAlongTheDateIndex) {
    const auto many = [](const QString& head, int from, int to, const std::function<QString(int)>& row) {
        for (int start = from; start < to; start += 500) {
            QStringList rows;
            for (int i = start; i < std::min(to, start + 500); ++i) rows << row(i);
            KorvaneData::Execute(head + rows.join(", "));
        }
    };
    // Dates out of step with the identifiers, so that the order is the dates'.
    const auto date = [](int i, int count) {
        return QDateTime(QDate(2024, 10, 1), QTime(0, 0)).addSecs(60LL * ((i * 37) % count)).toString("yyyyMMddhhmm");
    };
    constexpr int Lines = 5100;
    many("INSERT INTO stock_op (idstockop, idstockserie, quantiteop, nocellule, lettrechangement, dateheureop) VALUES ", 0, Lines,
         [&](int i) { return QString("(%1, 11, -10, 'C3', 'S', '%2')").arg(1000 + i).arg(date(i, Lines)); });
    many("INSERT INTO fab (idfab, nomfab, quantitefab, dateheurefab) VALUES ", 0, 60,
         [&](int i) { return QString("(%1, 'Truie', 1000, '%2')").arg(300 + i).arg(date(i, 60)); });
    many("INSERT INTO fab_mp (idfabmp, idfab, idmp, pourcentmp, quantitefabmp, dateheure, idstockop) VALUES ", 0, Lines,
         [&](int i) { return QString("(%1, %2, 5, 50, 500, '%3', %4)").arg(400 + i).arg(300 + i % 60).arg(date(i, Lines)).arg(1000 + i); });
    const auto newest = [](const QString& kind, const QString& sql) {
        QStringList tags;
        for (const QVariant& v : KorvaneData::ListFromReq(sql + " LIMIT " + QString::number(Trace::GroupCap))) tags << kind + "#" + v.toString();
        return tags;
    };
    const QStringList batches = newest("fab", "SELECT idfab FROM fab WHERE idfab >= 300 ORDER BY dateheurefab DESC");
    const QStringList lines = newest("fab_mp", "SELECT idfabmp FROM fab_mp WHERE idfabmp >= 400 ORDER BY dateheure DESC");

    struct Case {
        const char* node;
        const char* link;
        QStringList expected;
        const char* slice;  // the walk's reading of the date index
        const char* index;  // the column SQLite's plan walks
    };
    const Case cases[] = {
        {"stock_serie#11", "fabtout", batches, "SELECT idfab FROM fab ORDER BY dateheurefab DESC LIMIT 500", "dateheurefab"},
        {"mp#5", "fabtout", batches, "SELECT idfab FROM fab ORDER BY dateheurefab DESC LIMIT 500", "dateheurefab"},
        {"stock_serie#11", "compofabtout", lines, "SELECT idfabmp FROM fab_mp ORDER BY dateheure DESC LIMIT 500", "dateheure"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("%1 %2").arg(c.node, c.link).toStdString());
        TraceExplorer x;
        int root = -1;
        statements();
        follow(x, root, c.node, c.link);
        EXPECT_EQ(tags(x, root).mid(0, Trace::GroupCap), c.expected);
        EXPECT_EQ(tags(x, root).size(), Trace::GroupCap + 1);  // the more node
        // The uses counted, one slice, its rows checked, the rows found read.
        const QStringList sent = statements().filter(QRegularExpression("^SELECT (COUNT|idfab|DISTINCT fab_mp|fab_mp.idfabmp|\\* FROM fab)"));
        ASSERT_EQ(sent.size(), 4) << qPrintable(sent.join('\n'));
        EXPECT_TRUE(sent[1].startsWith(c.slice)) << qPrintable(sent[1]);
        EXPECT_TRUE(sent[2].contains(" WHERE fab_mp.id")) << qPrintable(sent[2]);
        for (const QString& s : sent.mid(1)) EXPECT_FALSE(s.contains("IN (SELECT") || s.contains("EXISTS") || s.contains("JOIN")) << qPrintable(s);
        if (GetParam() == qvtest::DbKind::SQLite) {
            const QString plan = qvtest::SqlitePlan(sent[1].section(" [", 0, 0));
            EXPECT_FALSE(plan.contains("TEMP B-TREE")) << qPrintable(plan);
            EXPECT_TRUE(plan.contains(c.index)) << qPrintable(plan);
        }
    }

    // The step's statements, then the batches' raw materials for all their captions.
    TraceExplorer x;
    int root = -1;
    EXPECT_EQ(follow(x, root, "stock_serie#11", "fabtout"), 4 + 1);
    // Without the cap every row comes, by the one query.
    x.limit = false;
    EXPECT_EQ(follow(x, root, "stock_serie#11", "fabtout"), 1 + 1);
    EXPECT_EQ(tags(x, root).size(), 61);
}

// A level names what its captions show (batches' supplements, clients of
// orders, formula names of versions, raw materials, trucks, orders' wished
// dates) in one statement per kind, not one per child: eight children of
// each, with their own clients, formulas and supplements, cost what one
// would. Each caption is the one its node read alone shows.
TEST_P(TraceStepCostTest, LevelNamesItsChildrenAtOnce) {
    for (int i = 0; i < 8; ++i) {
        insertRow("client", {{"idclient", 90 + i}, {"noclient", QString("0009%1").arg(i)}, {"nomclient", QString("Client %1").arg(i)},
                             {"commune", "Pontivy"}, {"idcommercial", 3}});
        insertRow("formule", {{"idformule", 110 + i}, {"nomformule", QString("Formule %1").arg(i)}});
        insertRow("formule_compo", {{"idformulecompo", 120 + i}, {"idformule", 110 + i}, {"dateheureformule", "202403011030"}});
        insertRow("formule_mp", {{"idformulemp", 130 + i}, {"idformulecompo", 120 + i}, {"idmp", 6}, {"pourcentmp", 10}});
        insertRow("fab", {{"idfab", 140 + i}, {"nomfab", "Truie"}, {"quantitefab", 1000 + i}, {"dateheurefab", QString("2024050%1").arg(i + 1) + "1000"}});
        insertRow("fab_formule", {{"idfabformule", 150 + i}, {"idfab", 140 + i}, {"idformulecompo", 9}});
        insertRow("fab_mp", {{"idfabmp", 160 + i}, {"idfab", 140 + i}, {"idmp", 6}, {"pourcentmp", 0}, {"quantitefabmp", 3 + i},
                             {"dateheure", "202405011000"}});
        insertRow("commande", {{"idcommande", 170 + i}, {"idclient", 90 + i}, {"datecommande", "202405011200"},
                               {"datesouhaitee", QString("2024050%1").arg(i + 1) + "0000"}});
        insertRow("commande_produit", {{"idproduit", 180 + i}, {"idcommande", 170 + i}, {"nomproduit", "Truie"}, {"quantitecommandee", 1000},
                                       {"datelivraison", ""}});
        insertRow("commande_formule", {{"idcommandeformule", 190 + i}, {"idproduit", 180 + i}, {"idformulecompo", 9}});
    }
    struct Case {
        const char* tag;
        const char* link;
        const char* kind;
        qint64 statements;
    };
    const Case cases[] = {
        {"formule#4", "fabtout", "fab", 3},                          // list, batches, supplements
        {"formule#4", "commandestout", "commande", 4},               // list, orders, clients, invoiced clients
        {"formule#4", "produitstout", "commande_produit", 3},        // list, lines, supplements
        {"mp#6", "fabtout", "fab", 3},                               // uses counted, batches, supplements
        {"mp#6", "compoformuletout", "formule_compo", 2},            // versions, formula names
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tag) + " -> " + c.link);
        TraceExplorer x;
        int root = -1;
        EXPECT_EQ(follow(x, root, c.tag, c.link), c.statements);
        EXPECT_GE(x.tree.node(root).children.size(), 8);
        const QString table = c.kind;
        for (int child : x.tree.node(root).children) {
            const QString id = Trace::SplitTag(x.tree.node(child).tag).id;
            const Trace::KindInfo* k = Trace::FindKind(table);
            ASSERT_TRUE(k);
            KorvaneData::RecordSet rs = KorvaneData::OpenReq("SELECT * FROM " + table + " WHERE " + k->keyColumn + " = ?", {id.toInt()});
            EXPECT_EQ(x.tree.node(child).text, Trace::NodeCaption(table, rs)) << qPrintable(id);
            KorvaneData::CloseRs(rs);
        }
    }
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

    const qint64 before = KorvaneData::StatementCount;
    x.Expand(nodes[1]);
    EXPECT_EQ(KorvaneData::StatementCount - before, 2);
    EXPECT_EQ(tags(x, nodes[1]), QStringList({"commande_produit#100", "commande_produit#109", "commande_produit#103", "commande_produit#106"}));
    expectCaptionsAsAlone(x, nodes[1], "commande_produit", "commande_produit");
    EXPECT_TRUE(x.tree.node(x.tree.node(nodes[1]).children.at(0)).text.contains("+ Blé [7 kg]"));
    EXPECT_EQ(x.tree.count(), 10);
    for (int g : {nodes[0], nodes[2], nodes[3], nodes[4]}) EXPECT_FALSE(x.tree.node(g).pending.isEmpty());
    const qint64 again = KorvaneData::StatementCount;
    x.Expand(nodes[1]);
    EXPECT_EQ(KorvaneData::StatementCount - again, 0);
    EXPECT_EQ(x.tree.count(), 10);

    // The printout's reading: every group, with the lines the whole step used to add.
    x.ExpandAll();
    EXPECT_EQ(x.tree.count(), 6 + 15);
    EXPECT_EQ(tags(x, nodes[4]), QStringList({"commande_produit#35", "commande_produit#33"}));
}

// With "Développer", a client of more lines than the tree opens at once: the
// step reads the lines of its last groups (where the tree scrolls), at most
// DevelopedLines of them, in the same statements whatever their number; the
// other groups read theirs when opened, and all opened hold every line of
// the client in its group, in delivery order.
TEST_P(TraceStepCostTest, DevelopedClientReadsTheGroupsItShows) {
    QStringList rows;
    for (int i = 0; i < 720; ++i)
        rows << QString("(%1, 34, 'Produit %2', 1000, '20240501%3%4')")
                    .arg(1000 + i)
                    .arg(i % 12, 2, 10, QChar('0'))
                    .arg(i / 60, 2, 10, QChar('0'))
                    .arg(i % 60, 2, 10, QChar('0'));
    KorvaneData::Execute("INSERT INTO commande_produit (idproduit, idcommande, nomproduit, quantitecommandee, datelivraison) VALUES " +
                         rows.join(", "));
    // The lines of group g as the client's whole reading places them.
    const auto group = [](int g) {
        QStringList out;
        for (int i = g; i < 720; i += 12) out << QString("commande_produit#%1").arg(1000 + i);
        return out;
    };
    TraceExplorer x;
    x.develop = true;
    int root = -1;
    EXPECT_LE(follow(x, root, "client#7", "produitsformule"), 3);
    const QList<int> groups = x.tree.node(root).children;
    ASSERT_EQ(groups.size(), 14);  // Porc croissance, Produit 00 to 11, Truie
    // Truie's 2 lines and the last eight products' 60 each: 482 lines.
    EXPECT_EQ(x.tree.count(), 1 + 14 + 482);
    for (int g = 0; g < 5; ++g) {
        EXPECT_TRUE(x.tree.node(groups[g]).children.isEmpty()) << g;
        EXPECT_FALSE(x.tree.node(groups[g]).pending.isEmpty()) << g;
    }
    for (int g = 5; g < 13; ++g) {
        EXPECT_EQ(tags(x, groups[g]), group(g - 1)) << g;
        EXPECT_TRUE(x.tree.node(groups[g]).expanded) << g;
    }
    EXPECT_EQ(tags(x, groups[13]), QStringList({"commande_produit#35", "commande_produit#33"}));
    expectCaptionsAsAlone(x, groups[12], "commande_produit", "commande_produit");
    // The tree shows the last group's first line, as when every line was read.
    EXPECT_EQ(x.tree.scrolledTo(), x.tree.node(groups[13]).children.first());

    // Every group opened: the lines the whole reading gave.
    x.ExpandAll();
    EXPECT_EQ(x.tree.count(), 1 + 14 + 723);
    EXPECT_EQ(tags(x, groups[0]), QStringList({"commande_produit#31"}));
    for (int g = 1; g < 13; ++g) EXPECT_EQ(tags(x, groups[g]), group(g - 1)) << g;
}

// With "Développer", a client's lines by product read their weighed
// supplements in one statement; the line's own rows are found by the line and
// the percentage together (the weighed ones are a few among millions of
// percentage rows, each read from the table when the line alone was indexed).
TEST_P(TraceStepCostTest, DevelopedClientReadsWeighedSupplementsByIndex) {
    for (int i = 0; i < 40; ++i)
        insertRow("commande_mp", {{"idcommandemp", 200 + i}, {"idproduit", 31}, {"idmp", 5}, {"pourcentmp", 2.5}, {"quantitecommandemp", 25}});
    TraceExplorer x;
    x.develop = true;
    int root = -1;
    statements();
    follow(x, root, "client#7", "produitsformule");
    const QStringList sent = statements().filter("cm.pourcentmp = 0");
    ASSERT_EQ(sent.size(), 1);
    const QString sql = sent[0].section(" [", 0, 0).replace("?", sent[0].section(" [", 1).section("]", 0, 0));
    QString plan;
    if (GetParam() == qvtest::DbKind::SQLite) {
        for (KorvaneData::RecordSet rs = KorvaneData::OpenReq("EXPLAIN QUERY PLAN " + sql); !rs.Eof(); rs.MoveNext())
            plan += rs.Field("detail").toString() + "\n";
        // Either index of the two columns: the line's and the percentage's, or every line's supplements.
        EXPECT_TRUE(plan.contains("ix_commande_mp_idproduit_pourcentmp (idproduit=? AND pourcentmp=?)") ||
                    plan.contains("ix_commande_mp_pourcentmp_idproduit (pourcentmp=? AND idproduit=?)"))
            << qPrintable(plan);
    } else if (GetParam() == qvtest::DbKind::MariaDB) {
        for (KorvaneData::RecordSet rs = KorvaneData::OpenReq("EXPLAIN " + sql); !rs.Eof(); rs.MoveNext())
            if (rs.Field("table").toString() == "cm") plan += rs.Field("key").toString() + " " + rs.Field("ref").toString();
        EXPECT_TRUE(plan.startsWith("ix_commande_mp_idproduit_pourcentmp ") && plan.endsWith(",const")) << qPrintable(plan);
    }
}

// The order window's history: the search of a client's lines sends the same
// statements for 3 lines as for 63, each shown with its supplement as a line
// read on its own shows it (the supplements came one statement per line).
TEST_P(TraceStepCostTest, ClientLinesSearchedAtOnce) {
    const auto search = [](TraceExplorer& x) {
        x.searchText = "000123";
        const qint64 before = KorvaneData::StatementCount;
        EXPECT_EQ(x.Search("commande_produit", "noclient", false), Trace::SearchOutcome::Found);
        return KorvaneData::StatementCount - before;
    };
    TraceExplorer few;
    const qint64 statements = search(few);
    insertRow("mp", {{"idmp", 80}, {"nommp", "Additif"}});
    for (int i = 0; i < 60; ++i) {
        insertRow("commande_produit", {{"idproduit", 100 + i}, {"idcommande", 30}, {"nomproduit", "Porc finition"},
                                       {"quantitecommandee", 1000 + i}, {"datelivraison", ""}});
        insertRow("commande_mp", {{"idcommandemp", 100 + i}, {"idproduit", 100 + i}, {"idmp", 80}, {"pourcentmp", 0}, {"quantitecommandemp", 5}});
    }
    const int total = KorvaneData::GetCount("SELECT COUNT(*) FROM commande_produit INNER JOIN commande ON commande.idcommande = "
                                            "commande_produit.idcommande WHERE commande.idclient = 7");
    ASSERT_GT(total, Trace::GroupCap);
    TraceExplorer many;
    const qint64 rowsBefore = KorvaneData::RowsRead;
    EXPECT_EQ(search(many), statements);
    // The lines counted, and only those shown read (with a supplement each
    // here): not every line of the client.
    EXPECT_LE(KorvaneData::RowsRead - rowsBefore, 1 + 2 * Trace::GroupCap);
    const int group = many.tree.roots().first();
    EXPECT_TRUE(many.tree.node(group).text.endsWith(QString(" [%1])").arg(total))) << qPrintable(many.tree.node(group).text);
    EXPECT_EQ(tags(many, group).size(), Trace::GroupCap + 1);  // the more node
    many.tree.remove(many.tree.node(group).children.last());
    expectCaptionsAsAlone(many, group, "commande_produit", "commande_produit");
}

// The raw-material trace reads the batches from the first receipt on in date
// order, as it writes them and stops once they used what was received: on
// SQLite each batch's line is found by batch and raw material together,
// from an index holding what the trace reads of it, with no sort of every batch of the raw material before the first row.
TEST_P(TraceStepCostTest, EntreeMPReadsBatchesInDateOrderByBothColumns) {
    statements();
    ASSERT_TRUE(Trace::ExportEntreeMP(5, "Blé", QDate(2024, 3, 1), QDate(2024, 3, 31)));
    const QStringList sent = statements().filter("FROM fab f");
    ASSERT_EQ(sent.size(), 1) << qPrintable(sent.join('\n'));
    if (GetParam() != qvtest::DbKind::SQLite) return;
    QString sql = sent[0].section(" [", 0, 0);
    // Its two values in place, as the trace writes them: the first receipt's date, the raw material.
    const QStringList values = sent[0].section(" [", 1).section("]", 0, 0).split(", ");
    ASSERT_EQ(values.size(), 2) << qPrintable(sent[0]);
    for (const QString& value : values) sql.replace(sql.indexOf('?'), 1, value);
    const QString plan = qvtest::SqlitePlan(sql);
    EXPECT_TRUE(plan.contains("ix_fab_dateheurefab")) << qPrintable(plan);
    // The line read from the raw material's index alone, not from the table.
    EXPECT_TRUE(plan.contains(QRegularExpression("COVERING INDEX ix_fab_mp_idmp_idfab_\\w+ \\(idmp=\\? AND idfab=\\?\\)"))) << qPrintable(plan);
    EXPECT_FALSE(plan.contains("TEMP B-TREE FOR ORDER BY")) << qPrintable(plan);
}

QV_DB_TEST_SUITE(TraceStepCostTest);

}  // namespace
