#pragma once
// The explorer's tree and the state its procedures share, apart from the
// window: the traced node, the group cap, the period, the value searched and
// the options. The window reads its check boxes into it and draws the tree.
#include "data/RecordSet.h"
#include "trace/TraceSearch.h"
#include "trace/TraceTree.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QVariantList>

namespace Trace {

class TraceLookups;

// Rows shown at most in a group while the cap is on.
constexpr int GroupCap = 50;
// Lines a client's product groups read at once with "Développer": the last
// groups, those the tree shows; every other group reads its lines when opened.
constexpr int DevelopedLines = 500;

class TraceExplorer {
public:
    TraceTree tree;
    int tracedNode = -1;       // the parent of what a link adds
    bool limit = true;         // ChkLimit
    bool develop = false;      // ChkDevelop
    bool period = false;       // ChkDate
    QDate debut, fin;          // DtpDebut, DtpFin
    QString searchText;        // the text of CmbRecherche
    QString currentLink;       // the follow-up entry last chosen
    // The names and clients kept while one expansion runs; none between them.
    TraceLookups* lookups = nullptr;

    // The search: empties the tree, then adds the rows found for the pair and
    // searchText, and selects the first node. The window runs the client
    // finder first and shows the message of any other outcome than Found.
    SearchOutcome Search(const QString& kind, const QString& field, bool termines);
    // Follows currentLink from the node: its rows go under it. A key the
    // catalogue lacks shows the status message and adds nothing.
    void Trace(int node);
    // The follow-up list's link chosen on the selected node: its children are
    // replaced by the link's rows, or with wholeLevel every node of its level
    // is traced in turn (ApplyToLevel). One set of look-ups serves it all.
    void Follow(int selected, bool wholeLevel);
    // Reads the rows of a node added unread (a product group of a client's
    // lines), when the user opens it; nothing for another node.
    void Expand(int node);
    // Reads every such node: a printout shows the whole tree.
    void ExpandAll();

    // Adds the node of the current row; how "" → top-level "$ROOT", "Parent" →
    // under relative (the traced node when -1; relative then holds it), any
    // other text → under the node with that key. -1 when the set is at its end.
    int AddNodeRs(const QString& kind, const KorvaneData::RecordSet& rs, const QString& how, int& relative);
    // The search's rows as the top of the tree: one record node, or a group
    // node with at most 50 of them and a more node while the cap is on.
    // False when the query found nothing (the caller says so: TrouvePas).
    // countSql (with the same params), when given, counts the rows: with the
    // cap on, only those shown are then read.
    bool AddNodeGroupFromReq(const QString& kind, const QString& label, const QString& sql,
                             const QVariantList& params = {}, const QString& countSql = {});
    // The rows of a link under the traced node, capped like a search.
    void AddNodeTraceGroup(const QString& kind, KorvaneData::RecordSet& rs);
    // The rows of a link under a group node per value of column.
    void AddNodeTraceByGroup(const QString& kind, const QString& column, KorvaneData::RecordSet& rs);
    // With the option on, shows the first child of the last node's parent.
    void Develop();
    // The period condition: opening, column >= start AND column < day after end, ")".
    QString GetDate(const QString& column, quint8 width, const QString& opening) const;
    int GetNodeLevel(int node) const { return tree.level(node); }

private:
    // A level's rows read at once for one kind of node: by node identifier,
    // and the empty set of a node without rows.
    struct KindRows {
        QHash<qint32, KorvaneData::RecordSet> byNode;
        KorvaneData::RecordSet none;
    };
    using LevelRows = QHash<QString, KindRows>;
    // Nodes of a level read per statement.
    static constexpr int LevelSlice = 2000;
    // The rows of the current link for every node of the selected node's
    // level whose link can be shared (LevelQuery), by kind.
    LevelRows readLevel(int selected);
    const LevelRows* level_ = nullptr;

    int addMoreNode(int parent);
    void traceNode(int node);
    // The supplements of the order lines of rs (at most the cap's), in one statement.
    // Reads what the captions of the level's rows name, one statement per kind of name.
    // With `capped`, the rows past the cap are not shown: not read ahead.
    void readAhead(const QString& kind, KorvaneData::RecordSet& rs, bool capped = true);
    void addProductGroups(qint32 idclient);
    // The order lines with those identifiers under parent, with their supplements.
    void addLines(int parent, const QList<qint32>& ids);
    // The lines of several groups in the same statements: (group node, its lines).
    void addLines(const QList<std::pair<int, QList<qint32>>>& groups);
};

}  // namespace Trace
