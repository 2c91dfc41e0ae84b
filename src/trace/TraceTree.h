#pragma once
// The explorer's tree without its view: nodes with key, caption, tag and
// images, kept in the order of the tree's node collection. A node added goes
// to the end of the collection; a node moved under another parent keeps its
// place in it (the walks over the collection rely on that order).
#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <utility>

namespace Trace {

// Pictures of the explorer's image list, numbered from 1.
enum TraceImage { ImgRecord = 1, ImgRecordSelected = 2, ImgFolderOpen = 3, ImgFolderClosed = 4, ImgDelete = 5 };

struct TraceNode {
    QString key;   // "$ROOT" for the top-level node, else empty
    QString text;  // the caption
    QString tag;   // kind "#" identifier; empty for group and more nodes
    int image = ImgRecord;
    int selectedImage = ImgRecordSelected;
    int parent = -1;  // -1: top level
    QList<int> children;
    bool expanded = false;
    // Rows not read yet: a large group shows that it can be opened and reads
    // its children when it is (TraceExplorer::Expand). Their identifiers, in order.
    QList<qint32> pending;
};

// What changed in the tree, in order, for the view to redo on its items: a
// step redraws what it added, moved or removed, not the whole tree.
struct TreeChange {
    enum Kind { Added, Removed, ChildrenRemoved, Moved, Cleared, Expanded, Pending };
    Kind kind;
    int node;  // Removed: the top of the subtree that went; ChildrenRemoved: their parent
};

class TraceTree {
public:
    // Adds a node as the last child of parent (-1: top level); a key already
    // used fails. The result is the node's handle, stable until it is removed.
    int add(int parent, const QString& key, const QString& text, const QString& tag = {}, int image = ImgRecord,
            int selectedImage = ImgRecordSelected);
    // Removes the node with all that is under it.
    void remove(int node);
    // Removes every child of node with all that is under them (a link about to
    // add its rows): as many removals, but the collection is walked once.
    void removeChildren(int node);
    // Makes node the last child of newParent (-1: top level); its place in the
    // collection stays.
    void move(int node, int newParent);
    void clear();

    bool exists(int node) const;
    const TraceNode& node(int node) const;
    void setKey(int node, const QString& key);
    // The rows a node reads when it is opened; empty once read.
    void setPending(int node, QList<qint32> ids);
    // The node with that key, -1 when none.
    int findKey(const QString& key) const;
    // Every node in collection order.
    const QList<int>& collection() const;
    int count() const { return static_cast<int>(order_.size()) - removedInOrder_; }
    // The last node of the collection, -1 when none: without taking the
    // removed ones out of the whole collection.
    int last() const;
    QList<int> roots() const;
    // 0 for no node (-1), 1 for a top-level node, plus one per ancestor.
    int level(int node) const;
    // The view's expansion of one node (the user opened or closed it).
    void setExpanded(int node, bool expanded);
    // Expands every ancestor of node and scrolls to it.
    void ensureVisible(int node);
    // The node last made visible, -1 when none.
    int scrolledTo() const { return scrolledTo_; }

    int selected() const { return selected_; }
    void setSelected(int node) { selected_ = node; }

    // The changes since the last call, oldest first; the list starts again.
    QList<TreeChange> takeChanges() { return std::exchange(changes_, {}); }

private:
    TraceNode& at(int node);
    // Marks node and all under it removed; the parent's list is the caller's.
    void drop(int node);
    void note(TreeChange::Kind kind, int node) { changes_.append({kind, node}); }

    QList<TraceNode> nodes_;
    QList<bool> alive_;
    // Collection order; removed nodes are taken out when it is next read.
    mutable QList<int> order_;
    mutable int removedInOrder_ = 0;
    QHash<QString, int> keys_;
    QList<TreeChange> changes_;
    int selected_ = -1;
    int scrolledTo_ = -1;
};

// The tree commands of the follow-up list on the selected node.
// Re-rooting: the selected node's caption, images and tag become the new top-level
// node "$ROOT", its children move under it, and the old root goes with the rest.
void DefRoot(TraceTree& tree, int selected);
// Keeping one level: the nodes of that level, in collection order and without
// their children, under a new root "Niveau conservé".
void KeepLevel(TraceTree& tree, int level);
// Applying a link to a level: every node with as many ancestors as the selected
// one loses its children and, unless it is a more node, goes to trace. The
// nodes are visited from the last of the collection to the first; nodes that
// trace adds are not visited.
void ApplyToLevel(TraceTree& tree, int selected, const std::function<void(int)>& trace);

}  // namespace Trace
