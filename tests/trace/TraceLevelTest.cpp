// A link applied to a whole level: the level's rows are read link by link
// for all its nodes at once, and the tree is the one tracing each node in
// turn gives; the statements do not grow with the level.
#include "TraceLinkMill.h"
#include "data/SqlRunner.h"
#include "trace/TraceExplorer.h"
#include "trace/TraceKinds.h"
#include "trace/TraceLinks.h"
#include "trace/TraceLookups.h"
#include "trace/TraceTree.h"

namespace {

using Trace::TraceExplorer;

class TraceLevelTest : public qvtest::TraceLinkDbTest {
protected:
    // A root over one node per identifier of the kind's table (the first twice)
    // and a more node, as a search or an earlier step leaves them.
    static int level(TraceExplorer& x, const QString& kind, const QList<qint32>& ids) {
        const int root = x.tree.add(-1, "$ROOT", "root");
        int first = -1;
        QList<qint32> nodes = ids;
        if (!ids.isEmpty()) nodes << ids.first();
        for (qint32 id : nodes) {
            const int n = x.tree.add(root, {}, kind + " " + QString::number(id), kind + "#" + QString::number(id));
            x.tree.add(n, {}, "old child", "mp#5");
            if (first == -1) first = n;
        }
        x.tree.add(root, {}, "...");
        return first;
    }
    static QList<qint32> idsOf(const QString& kind) {
        const Trace::KindInfo* info = Trace::FindKind(kind);
        QList<qint32> ids;
        for (const QVariant& v : KorvaneData::ListFromReq(QStringLiteral("SELECT %1 FROM %2 ORDER BY %1").arg(info->keyColumn, kind)))
            if (!v.toString().isEmpty()) ids << v.toInt();
        return ids;
    }
    // The tree in collection order: parent's place, level, caption, tag. A
    // link that sets no order may give a node's rows in any: sorted then.
    static std::string dump(const TraceExplorer& x, bool ordered = true) {
        const QList<int>& all = x.tree.collection();
        QStringList out;
        for (int n : all)
            out << QString::number(all.indexOf(x.tree.node(n).parent)) + " " + QString::number(x.tree.level(n)) + " " +
                       x.tree.node(n).text + " " + x.tree.node(n).tag;
        if (!ordered) out.sort();
        return out.join('\n').toStdString();
    }
    static void byNode(TraceExplorer& x, int selected) {
        Trace::TraceLookups kept;
        x.lookups = &kept;
        Trace::ApplyToLevel(x.tree, selected, [&](int n) { x.Trace(n); });
        x.lookups = nullptr;
    }
};

// Every link of the catalogue, on every node of its kind in the mill, with the
// cap on and off and a period: the same tree as tracing node by node.
TEST_P(TraceLevelTest, EveryLinkGivesTheTreeOfNodeByNode) {
    int shared = 0;
    for (const Trace::LinkDef& link : Trace::Links()) {
        const QString key = QString::fromLatin1(link.key);
        const QString kind = key.section(',', 0, 0);
        const QList<qint32> ids = idsOf(kind);
        if (ids.isEmpty()) continue;
        for (bool limit : {true, false}) {
            SCOPED_TRACE(qPrintable(key + (limit ? " capped" : " whole")));
            TraceExplorer one, all;
            for (TraceExplorer* x : {&one, &all}) {
                x->currentLink = key.section(',', 1);
                x->limit = limit;
                x->period = true;
                x->debut = QDate(2000, 1, 1);
                x->fin = QDate(2030, 1, 1);
            }
            byNode(one, level(one, kind, ids));
            // A record shown twice in the level has one caption.
            QHash<QString, QString> captions;
            for (int n : one.tree.collection()) {
                const Trace::TraceNode& node = one.tree.node(n);
                if (one.tree.level(n) != 3 || node.tag.isEmpty()) continue;
                EXPECT_EQ(captions.value(node.tag, node.text), node.text) << qPrintable(node.tag);
                captions.insert(node.tag, node.text);
            }
            all.Follow(level(all, kind, ids), true);
            const bool ordered = QString::fromLatin1(link.query).contains("ORDER BY");
            EXPECT_EQ(dump(all, ordered), dump(one, ordered));
            if (Trace::LevelQuery(all, link)) ++shared;
        }
    }
    // All but the few special links are shared.
    EXPECT_GE(shared, 2 * (Trace::Links().size() - 12));
}

// A level of order lines: their clients, batches and plannings, read for 3 or
// 40 lines in as many statements; a line without any reads none.
TEST_P(TraceLevelTest, StatementsDoNotGrowWithTheLevel) {
    const auto statementsFor = [&](int lines, const QString& link) {
        for (int i = 0; i < lines; ++i) {
            insertRow("commande_produit", {{"idproduit", 500 + i}, {"idcommande", 30}, {"nomproduit", "Porc"},
                                           {"quantitecommandee", 1000 + i}, {"datelivraison", QString("2024031%1").arg(i % 10) + "0800"}});
            insertRow("commande_fab", {{"idcommandefab", 500 + i}, {"idproduit", 500 + i}, {"idfab", i % 2 ? 20 : 23}, {"quantite", 10}});
            insertRow("commande_planning", {{"idcommandeplanning", 500 + i}, {"idplanning", 40}, {"idproduit", 500 + i}});
        }
        TraceExplorer x, one;
        QList<qint32> ids;
        for (int i = 0; i < lines; ++i) ids << 500 + i;
        x.currentLink = one.currentLink = link;
        const int first = level(x, "commande_produit", ids);
        statements();
        const qint64 before = KorvaneData::StatementCount;
        x.Follow(first, true);
        const qint64 sent = KorvaneData::StatementCount - before;
        byNode(one, level(one, "commande_produit", ids));
        EXPECT_EQ(dump(x), dump(one)) << qPrintable(link);
        EXPECT_EQ(x.tree.count(), one.tree.count());
        KorvaneData::Execute("DELETE FROM commande_planning WHERE idcommandeplanning >= 500");
        KorvaneData::Execute("DELETE FROM commande_fab WHERE idcommandefab >= 500");
        KorvaneData::Execute("DELETE FROM commande_produit WHERE idproduit >= 500");
        return sent;
    };
    for (const char* link : {"client", "commande", "fabtout", "planning"}) {
        const qint64 few = statementsFor(3, link);
        EXPECT_LE(few, 4) << link;
        EXPECT_EQ(statementsFor(40, link), few) << link;
    }
}

QV_DB_TEST_SUITE(TraceLevelTest);

}  // namespace
