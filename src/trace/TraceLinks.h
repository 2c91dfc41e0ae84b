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

}  // namespace Trace
