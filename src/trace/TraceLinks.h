#pragma once
// The links a node can follow: a fixed catalogue keyed by kind "," link name
// (compared exactly). trace.dat only chooses which of them a kind offers.
// Each link is one query on the node's identifier (bound), sometimes after
// identifier lists gathered first (one query each) and placed in the next one.
// Where a walk step would cost several round trips per node (a batch line's
// series, the lines of a delivery note) or a list as long as a series (its
// batches), the lists are subqueries of the one query; the lines of an order
// carry its wished date for their captions. With the group cap on, a query
// asks for no more rows than the cap shows.
#include <QList>
#include <QString>

#include <optional>

namespace Trace {

inline const QString LinkUnavailableText = QStringLiteral("Cette fonction de traçabilité n'est pas encore effective.");

enum class LinkSpecial {
    None,
    Previous,       // the batch made just before the node's batch
    ExactlyOne,     // rows added only when the query finds exactly one
    ByProduct,      // rows grouped under one node per product name, no cap
    StopOnNull,     // nothing when the first list is empty
    NewestFirst,    // the newest rows of a long history, read along a date index (see NewestWalk)
};

// Query texts: "?" is the identifier, "{L1}" and "{L2}" the lists gathered
// before, "{ACT}" the current formula versions, "{P:column}" the period.
struct LinkDef {
    const char* key;
    const char* resultKind;
    QList<const char*> lists;
    const char* query;
    LinkSpecial special;
};

const QList<LinkDef>& Links();
// nullptr when the catalogue has no such key.
const LinkDef* FindLink(const QString& key);

class TraceExplorer;
// A link's query for many nodes at once: "%IDS%" the nodes' identifiers, each
// row carrying its node's identifier as qv_node, in the link's order for each
// node (with the cap on, at most the cap's rows per node). The node's key
// reaches the rows through the link's chain of subqueries, each made a join
// on the pairs (node, key) it gives. Nothing where the link cannot be shared:
// a special link, a query that binds the identifier twice or outside such a
// chain (the level then traces node by node).
std::optional<QString> LevelQuery(const TraceExplorer& x, const LinkDef& link);

}  // namespace Trace
