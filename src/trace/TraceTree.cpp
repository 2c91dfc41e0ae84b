/*
 * Holds the trace tree as a flat list in which a node's number is its position, with side lists
 * for living nodes, order of addition and keys. Removed nodes leave an empty slot, so numbers stay
 * valid until clear. Changes are recorded through note. DefRoot, KeepLevel and ApplyToLevel
 * reshape the tree using only its public operations.
 */
#include "trace/TraceTree.h"

#include "base/KvError.h"

namespace Trace {

namespace {
// The errors the tree view raises for a bad key or node.
constexpr qint32 ErrKeyNotUnique = 35602;
constexpr qint32 ErrNoSuchNode = 35600;
}  // namespace

// Both checks come before any list is touched, so a refused node leaves the tree unchanged. nodes_
// and alive_ must grow together, as one number indexes both.
int TraceTree::add(int parent, const QString& key, const QString& text, const QString& tag, int image,
                   int selectedImage) {
    if (parent != -1 && !exists(parent)) throw KorvaneFunctions::KvError(ErrNoSuchNode, "Element not found");
    if (!key.isEmpty() && findKey(key) != -1) throw KorvaneFunctions::KvError(ErrKeyNotUnique, "Key is not unique in collection");
    TraceNode n;
    n.key = key;
    n.text = text;
    n.tag = tag;
    n.image = image;
    n.selectedImage = selectedImage;
    n.parent = parent;
    const int id = static_cast<int>(nodes_.size());
    nodes_.append(n);
    alive_.append(true);
    order_.append(id);
    if (!key.isEmpty()) keys_.insert(key, id);
    if (parent != -1) at(parent).children.append(id);
    note(TreeChange::Added, id);
    return id;
}

// Removes a whole subtree with its own stack instead of recursion. It neither unlinks the node
// from its parent nor records a change; callers do both.
void TraceTree::drop(int node) {
    QList<int> todo{node};
    while (!todo.isEmpty()) {
        const int g = todo.takeLast();
        TraceNode& n = nodes_[g];
        alive_[g] = false;
        ++removedInOrder_;
        if (!n.key.isEmpty()) keys_.remove(n.key);
        if (selected_ == g) selected_ = -1;
        if (scrolledTo_ == g) scrolledTo_ = -1;
        // Must precede the reset below, which empties the children list.
        todo.append(n.children);
        // What a removed node held is not needed any more.
        n = TraceNode{};
    }
}

void TraceTree::remove(int node) {
    if (!exists(node)) throw KorvaneFunctions::KvError(ErrNoSuchNode, "Element not found");
    const int parent = nodes_[node].parent;
    if (parent != -1) at(parent).children.removeOne(node);
    drop(node);
    note(TreeChange::Removed, node);
}

// The list is detached before the drops, and a node without children records no change.
void TraceTree::removeChildren(int node) {
    const QList<int> children = std::exchange(at(node).children, {});
    if (children.isEmpty()) return;
    for (int c : children) drop(c);
    note(TreeChange::ChildrenRemoved, node);
}

int TraceTree::last() const {
    for (auto it = order_.crbegin(); it != order_.crend(); ++it)
        if (alive_[*it]) return *it;
    return -1;
}

// Removed numbers are purged only when someone asks for the list. The reference is to the live
// list, so callers that add or remove nodes while looping need a copy.
const QList<int>& TraceTree::collection() const {
    if (removedInOrder_ > 0) {
        order_.removeIf([this](int id) { return !alive_[id]; });
        removedInOrder_ = 0;
    }
    return order_;
}

void TraceTree::move(int node, int newParent) {
    if (!exists(node) || (newParent != -1 && !exists(newParent))) throw KorvaneFunctions::KvError(ErrNoSuchNode, "Element not found");
    // Climbs from the new parent to its root. With 0 > 1 > 2, moving 0 under 2 visits 2, 1, 0 and
    // is refused.
    for (int p = newParent; p != -1; p = nodes_[p].parent)
        if (p == node) throw KorvaneFunctions::KvError(ErrNoSuchNode, "Failed setting parent: loop in the tree");
    const int old = nodes_[node].parent;
    if (old != -1) at(old).children.removeOne(node);
    at(node).parent = newParent;
    if (newParent != -1) at(newParent).children.append(node);
    note(TreeChange::Moved, node);
}

void TraceTree::clear() {
    nodes_.clear();
    alive_.clear();
    order_.clear();
    removedInOrder_ = 0;
    keys_.clear();
    // Earlier changes name nodes that no longer exist, so a single Cleared replaces them.
    changes_.clear();
    note(TreeChange::Cleared, -1);
    selected_ = -1;
    scrolledTo_ = -1;
}

bool TraceTree::exists(int node) const { return node >= 0 && node < alive_.size() && alive_[node]; }

const TraceNode& TraceTree::node(int node) const {
    if (!exists(node)) throw KorvaneFunctions::KvError(ErrNoSuchNode, "Element not found");
    return nodes_[node];
}

void TraceTree::setPending(int node, QList<qint32> ids) {
    TraceNode& n = at(node);
    // Only a switch between empty and not empty is recorded; replacing three ids by five is not.
    if (n.pending.isEmpty() != ids.isEmpty()) note(TreeChange::Pending, node);
    n.pending = std::move(ids);
}

TraceNode& TraceTree::at(int node) {
    if (!exists(node)) throw KorvaneFunctions::KvError(ErrNoSuchNode, "Element not found");
    return nodes_[node];
}

void TraceTree::setKey(int node, const QString& key) {
    if (!key.isEmpty()) {
        // A node may be given its own key again; only another holder is an error.
        const int other = findKey(key);
        if (other != -1 && other != node) throw KorvaneFunctions::KvError(ErrKeyNotUnique, "Key is not unique in collection");
    }
    TraceNode& n = at(node);
    if (!n.key.isEmpty()) keys_.remove(n.key);
    n.key = key;
    if (!key.isEmpty()) keys_.insert(key, node);
}

int TraceTree::findKey(const QString& key) const {
    if (key.isEmpty()) return -1;
    return keys_.value(key, -1);
}

QList<int> TraceTree::roots() const {
    QList<int> out;
    for (int id : collection())
        if (nodes_[id].parent == -1) out.append(id);
    return out;
}

// -1 is level 0, a root 1, its children 2.
int TraceTree::level(int node) const {
    if (node == -1) return 0;
    int n = 1;
    for (int p = this->node(node).parent; p != -1; p = nodes_[p].parent) ++n;
    return n;
}

void TraceTree::setExpanded(int node, bool expanded) {
    TraceNode& n = at(node);
    if (n.expanded == expanded) return;
    n.expanded = expanded;
    note(TreeChange::Expanded, node);
}

// Opens the ancestors only; the node itself keeps its state.
void TraceTree::ensureVisible(int node) {
    for (int p = this->node(node).parent; p != -1; p = nodes_[p].parent)
        if (!nodes_[p].expanded) {
            nodes_[p].expanded = true;
            note(TreeChange::Expanded, p);
        }
    scrolledTo_ = node;
}

// Makes a copy of the selected node the new "$ROOT" and moves its children there. The old root is
// renamed first because keys are unique, and removed last because the children may still hang
// below it.
void DefRoot(TraceTree& tree, int selected) {
    if (tree.node(selected).parent == -1) return;
    const int oldRoot = tree.findKey("$ROOT");
    if (oldRoot != -1) tree.setKey(oldRoot, "$OLDROOT");
    // A copy, since add can reallocate the nodes and each move shortens the original children
    // list.
    const TraceNode sel = tree.node(selected);
    const int root = tree.add(-1, "$ROOT", sel.text, sel.tag, sel.image, sel.selectedImage);
    for (int c : sel.children) tree.move(c, root);
    tree.setPending(root, sel.pending);
    if (oldRoot != -1) tree.remove(oldRoot);
}

// Nodes of the given level end up as children of a new root, emptied of their own children. They
// are collected first because the later steps change the tree.
void KeepLevel(TraceTree& tree, int level) {
    if (level < 3) return;
    QList<int> atLevel;
    for (int id : tree.collection())
        if (tree.level(id) == level) atLevel.append(id);
    for (int id : atLevel) {
        tree.removeChildren(id);
        tree.setPending(id, {});
    }
    const int oldRoot = tree.findKey("$ROOT");
    if (oldRoot != -1) tree.setKey(oldRoot, "$OLDROOT");
    const int root = tree.add(-1, "$ROOT", "Niveau conservé", {}, ImgFolderOpen, ImgFolderClosed);
    for (int id : atLevel) tree.move(id, root);
    if (oldRoot != -1) tree.remove(oldRoot);
}

void ApplyToLevel(TraceTree& tree, int selected, const std::function<void(int)>& trace) {
    const int depth = tree.level(selected) - 1;
    // Copied because trace may add nodes; these aren't visited. Nodes removed meanwhile are
    // skipped by the exists test.
    const QList<int> walk = tree.collection();
    for (auto it = walk.crbegin(); it != walk.crend(); ++it) {
        const int id = *it;
        if (!tree.exists(id) || tree.level(id) - 1 != depth) continue;
        tree.removeChildren(id);
        tree.setPending(id, {});
        // A "..." node is emptied but not traced.
        if (tree.node(id).text != "...") trace(id);
    }
}

}  // namespace Trace
