// The tree without its view: collection order across moves and removals, and
// the follow-up list's tree commands (re-root, keep a level, apply to a level).
#include "base/KvError.h"
#include "trace/TraceTree.h"

#include <gtest/gtest.h>

namespace {

using Trace::TraceTree;

// Captions of the nodes in collection order, with their level: "2:b".
QStringList Layout(const TraceTree& t) {
    QStringList out;
    for (int id : t.collection()) out << QString::number(t.level(id)) + ":" + t.node(id).text;
    return out;
}
QStringList Children(const TraceTree& t, int node) {
    QStringList out;
    for (int c : t.node(node).children) out << t.node(c).text;
    return out;
}

// root ─ a ─ a1, a2 (a2 ─ a21)
//      ─ b ─ b1
//      ─ c
struct Sample {
    TraceTree t;
    int root, a, a1, a2, a21, b, b1, c;
    Sample() {
        root = t.add(-1, "$ROOT", "root", "fab#1");
        a = t.add(root, {}, "a", "bl#1");
        b = t.add(root, {}, "b", "bl#2");
        a1 = t.add(a, {}, "a1", "mp#1");
        b1 = t.add(b, {}, "b1", "mp#2");
        a2 = t.add(a, {}, "a2", "mp#3");
        c = t.add(root, {}, "c", "bl#3");
        a21 = t.add(a2, {}, "a21", "stock_entree#4");
    }
};

TEST(TraceTreeTest, MovedNodesKeepTheirPlaceInTheCollection) {
    Sample s;
    s.t.move(s.b1, s.c);
    EXPECT_EQ(Layout(s.t), QStringList({"1:root", "2:a", "2:b", "3:a1", "3:b1", "3:a2", "2:c", "4:a21"}));
    EXPECT_EQ(Children(s.t, s.c), QStringList({"b1"}));
    EXPECT_TRUE(s.t.node(s.b).children.isEmpty());
    // A removal takes the subtree out and leaves the others' order alone.
    s.t.remove(s.a);
    EXPECT_EQ(Layout(s.t), QStringList({"1:root", "2:b", "3:b1", "2:c"}));
    EXPECT_FALSE(s.t.exists(s.a21));
    // The last of the collection skips what was removed.
    EXPECT_EQ(s.t.last(), s.c);
    s.t.removeChildren(s.c);  // b1, moved there
    EXPECT_EQ(Layout(s.t), QStringList({"1:root", "2:b", "2:c"}));
    EXPECT_TRUE(s.t.node(s.c).children.isEmpty());
    EXPECT_EQ(s.t.count(), 3);
    // A node added later goes last, whatever its parent.
    const int b2 = s.t.add(s.b, {}, "b2");
    EXPECT_EQ(Layout(s.t).last(), "3:b2");
    EXPECT_EQ(s.t.last(), b2);
}

TEST(TraceTreeTest, KeysAreUniqueAndLevelsCountAncestors) {
    Sample s;
    EXPECT_EQ(s.t.findKey("$ROOT"), s.root);
    EXPECT_EQ(s.t.findKey("$OLDROOT"), -1);
    try {
        s.t.add(-1, "$ROOT", "again");
        FAIL() << "a second $ROOT was accepted";
    } catch (const KorvaneFunctions::KvError& e) {
        EXPECT_EQ(e.number(), 35602);
    }
    EXPECT_EQ(s.t.level(-1), 0);
    EXPECT_EQ(s.t.level(s.root), 1);
    EXPECT_EQ(s.t.level(s.a21), 4);
    // A node cannot go under its own subtree.
    EXPECT_THROW(s.t.move(s.a, s.a21), KorvaneFunctions::KvError);
    s.t.ensureVisible(s.a21);
    EXPECT_TRUE(s.t.node(s.root).expanded && s.t.node(s.a).expanded && s.t.node(s.a2).expanded);
    EXPECT_FALSE(s.t.node(s.b).expanded);
    EXPECT_EQ(s.t.scrolledTo(), s.a21);
}

TEST(TraceTreeTest, DefRootTakesTheNodesPlaceAndChildren) {
    Sample s;
    Trace::DefRoot(s.t, s.a);
    const int root = s.t.findKey("$ROOT");
    ASSERT_NE(root, -1);
    EXPECT_EQ(s.t.roots(), QList<int>({root}));
    EXPECT_EQ(s.t.node(root).text, "a");
    EXPECT_EQ(s.t.node(root).tag, "bl#1");
    // The moved children keep their collection places; the new root comes last.
    EXPECT_EQ(Layout(s.t), QStringList({"2:a1", "2:a2", "3:a21", "1:a"}));
    EXPECT_EQ(s.t.findKey("$OLDROOT"), -1);
}

TEST(TraceTreeTest, KeepLevelLeavesTheLevelUnderOneRootInCollectionOrder) {
    Sample s;
    s.t.move(s.b1, s.c);  // b1 now after a2 in its parent, before it in the collection
    Trace::KeepLevel(s.t, 3);
    const int root = s.t.findKey("$ROOT");
    EXPECT_EQ(s.t.node(root).text, "Niveau conservé");
    EXPECT_EQ(s.t.node(root).image, Trace::ImgFolderOpen);
    EXPECT_EQ(s.t.node(root).selectedImage, Trace::ImgFolderClosed);
    EXPECT_EQ(Children(s.t, root), QStringList({"a1", "b1", "a2"}));
    EXPECT_EQ(s.t.count(), 4);  // a21 went with a2's children
    // Below level 3 nothing happens.
    TraceTree small;
    const int r = small.add(-1, "$ROOT", "r");
    small.add(r, {}, "x");
    Trace::KeepLevel(small, 2);
    EXPECT_EQ(Layout(small), QStringList({"1:r", "2:x"}));
}

TEST(TraceTreeTest, ApplyToLevelWalksBackwardsAndSkipsMoreNodesAndNewNodes) {
    Sample s;
    const int more = s.t.add(s.root, {}, "...");
    s.t.add(more, {}, "under more");
    QStringList traced;
    Trace::ApplyToLevel(s.t, s.b, [&](int node) {
        traced << s.t.node(node).text;
        s.t.add(node, {}, "new " + s.t.node(node).text);
        s.t.add(s.root, {}, "sibling added by the link");  // same depth, added during the walk
    });
    EXPECT_EQ(traced, QStringList({"c", "b", "a"}));
    EXPECT_TRUE(s.t.node(more).children.isEmpty());
    EXPECT_EQ(Children(s.t, s.a), QStringList({"new a"}));
    EXPECT_FALSE(s.t.exists(s.a1));
}

}  // namespace
