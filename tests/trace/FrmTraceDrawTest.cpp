// What the explorer window redraws per step, with the options a new
// workstation starts with ("Développer" ticked): a step makes the items of
// the nodes it added and no other, whatever the size of the tree, and the
// view shows the tree exactly (captions, order, expansion) after each kind
// of change.
#include "TraceLinkMill.h"
#include "base/SettingsStore.h"
#include "data/SqlRunner.h"
#include "trace/FrmTrace.h"

#include <QApplication>
#include <QCheckBox>
#include <QPointer>
#include <QTreeWidget>

namespace {

class FrmTraceDrawTest : public qvtest::TraceLinkDbTest {
protected:
    void TearDown() override {
        delete w;
        QApplication::processEvents();
        TraceLinkDbTest::TearDown();
    }
    // The tree as the explorer holds it and as the view shows it, one line a
    // node: depth, caption, "+" when expanded (an item shows its expansion
    // only with children).
    QStringList held(int node, int depth = 0) const {
        const Trace::TraceNode& n = w->explorer.tree.node(node);
        QStringList out{QString(depth, ' ') + n.text + (n.expanded && !n.children.isEmpty() ? " +" : "")};
        for (int c : n.children) out << held(c, depth + 1);
        return out;
    }
    static QStringList shown(const QTreeWidgetItem* item, int depth = 0) {
        QStringList out{QString(depth, ' ') + item->text(0) + (item->isExpanded() && item->childCount() ? " +" : "")};
        for (int i = 0; i < item->childCount(); ++i) out << shown(item->child(i), depth + 1);
        return out;
    }
    void expectMirror() const {
        QStringList tree, view;
        for (int r : w->explorer.tree.roots()) tree << held(r);
        for (int i = 0; i < w->TvwRecherche->topLevelItemCount(); ++i) view << shown(w->TvwRecherche->topLevelItem(i));
        EXPECT_EQ(view.join('\n').toStdString(), tree.join('\n').toStdString());
        for (int n : w->explorer.tree.collection()) EXPECT_EQ(w->nodeOf(w->itemOf(n)), n);
    }
    void click(int node) {
        w->TvwRecherche->setCurrentItem(w->itemOf(node));
        w->TvwRecherche_NodeClick(w->itemOf(node));
    }
    // Chooses the follow-up entry on the node; the items and statements the step cost.
    std::pair<qint64, qint64> follow(int node, const QString& key) {
        click(node);
        for (int i = 0; i < w->LstRecherche->topLevelItemCount(); ++i)
            if (w->LstRecherche->topLevelItem(i)->data(0, Qt::UserRole + 1).toString() == key)
                w->LstRecherche->setCurrentItem(w->LstRecherche->topLevelItem(i));
        const qint64 items = w->itemsDrawn, statements = KorvaneData::StatementCount;
        w->LstRecherche_DblClick();
        return {w->itemsDrawn - items, KorvaneData::StatementCount - statements};
    }
    QPointer<FrmTrace> w;
};

// Client 7's 15 lines in 5 product groups, all read and shown at once with
// "Développer"; then a step that adds one node draws one item, a deletion
// draws none, a re-root and a kept level redraw only what they add.
TEST_P(FrmTraceDrawTest, AStepDrawsWhatItAdds) {
    for (int i = 0; i < 12; ++i)
        insertRow("commande_produit", {{"idproduit", 100 + i}, {"idcommande", 34}, {"nomproduit", QString("Produit %1").arg(i % 3)},
                                       {"quantitecommandee", 1000}, {"datelivraison", QString("2024040%1").arg(i % 9 + 1) + "1000"}});
    KorvaneFunctions::SaveSetting("Trace", "Develop", "1");
    w = new FrmTrace;
    ASSERT_TRUE(w->ChkDevelop->isChecked());
    w->DefRecherche("client", "id", "7");
    const int root = w->explorer.tree.findKey("$ROOT");
    ASSERT_NE(root, -1);
    expectMirror();

    // Every line under its group, every group open: the Part's "Développer".
    const auto [drawn, sent] = follow(root, "produitsformule");
    EXPECT_EQ(w->explorer.tree.count(), 1 + 5 + 15);
    EXPECT_EQ(drawn, 5 + 15);
    EXPECT_LE(sent, 3);
    for (int g : w->explorer.tree.node(root).children) EXPECT_TRUE(w->explorer.tree.node(g).expanded);
    expectMirror();

    // One line's client: one node, one item, the 20 others left as they are.
    const int group = w->explorer.tree.node(root).children.at(1);
    const int line = w->explorer.tree.node(group).children.at(0);
    QTreeWidgetItem* kept = w->itemOf(w->explorer.tree.node(root).children.at(2));
    EXPECT_EQ(follow(line, "client").first, 1);
    EXPECT_EQ(w->itemOf(w->explorer.tree.node(root).children.at(2)), kept);
    expectMirror();
    // Again on the same line: its child replaced, one item again.
    EXPECT_EQ(follow(line, "client").first, 1);
    expectMirror();

    // A deletion draws nothing; the group's items go with it.
    EXPECT_EQ(follow(w->explorer.tree.node(root).children.at(0), "$delete").first, 0);
    EXPECT_EQ(w->explorer.tree.node(root).children.size(), 4);
    expectMirror();

    // Re-rooting on the group: one new item for the new root, its lines moved under it.
    EXPECT_EQ(follow(group, "$defroot").first, 1);
    expectMirror();

    // Keeping the level of the line's client: a new root over the kept nodes.
    const int newRoot = w->explorer.tree.findKey("$ROOT");
    const int client = w->explorer.tree.node(w->explorer.tree.node(newRoot).children.at(0)).children.at(0);
    EXPECT_EQ(follow(client, "$keeplevel").first, 1);
    expectMirror();

    // A new search starts the view again.
    w->DefRecherche("client", "id", "7");
    EXPECT_EQ(w->explorer.tree.count(), 1);
    expectMirror();
}

// The groups opened one by one without "Développer": the lines of an opened
// group are its only new items. Then a link applied to the whole level of
// 600 lines, twice: one item per line's client, nothing else redrawn, the
// view as the tree is (so many changes are made out of the view).
TEST_P(FrmTraceDrawTest, ApplyingToTheLevelAndOpeningGroupsDrawOnlyTheirRows) {
    QStringList rows;
    for (int i = 0; i < 600; ++i)
        rows << QString("(%1, 34, 'Produit %2', 1000, '2024040%3%4')").arg(1000 + i).arg(i % 3).arg(i % 9 + 1).arg(1000 + i % 1000);
    KorvaneData::Execute("INSERT INTO commande_produit (idproduit, idcommande, nomproduit, quantitecommandee, datelivraison) VALUES " +
                         rows.join(", "));
    KorvaneFunctions::SaveSetting("Trace", "Develop", "0");
    KorvaneFunctions::SaveSetting("Trace", "ApplyLevel", "0");
    w = new FrmTrace;
    w->DefRecherche("client", "id", "7");
    const int root = w->explorer.tree.findKey("$ROOT");
    ASSERT_NE(root, -1);
    const qint64 groups = follow(root, "produitsformule").first;
    EXPECT_EQ(groups, w->explorer.tree.count() - 1);
    EXPECT_GE(groups, 2);
    expectMirror();
    for (int g : w->explorer.tree.node(root).children) {
        const qint64 before = w->itemsDrawn;
        const qsizetype lines = w->explorer.tree.node(g).pending.size();
        w->TvwRecherche->expandItem(w->itemOf(g));
        EXPECT_EQ(w->itemsDrawn - before, lines);
    }
    expectMirror();

    // Every line's client at once: one item per line, nothing redrawn.
    w->ChkApplyLevel->setChecked(true);
    const int line = w->explorer.tree.node(w->explorer.tree.node(root).children.at(0)).children.at(0);
    qsizetype lines = 0;
    for (int g : w->explorer.tree.node(root).children) lines += w->explorer.tree.node(g).children.size();
    EXPECT_GE(lines, 600);
    EXPECT_EQ(follow(line, "client").first, lines);
    expectMirror();
    EXPECT_EQ(follow(line, "client").first, lines);
    expectMirror();
}

QV_DB_TEST_SUITE(FrmTraceDrawTest);

}  // namespace
