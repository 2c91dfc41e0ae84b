#pragma once
// The entity kinds the explorer knows: a kind is its table's name in lower
// case; a record node's tag is kind "#" identifier.
#include "data/RecordSet.h"

#include <QString>
#include <QStringList>

// The columns an order line's caption reads (with its order's wished date),
// as a SELECT list over commande_produit joined with commande: a literal, for
// the link catalogue's statements as for those built at run time.
#define QV_LINE_CAPTION_COLUMNS                                                                                                   \
    "commande_produit.idproduit, commande_produit.idcommande, commande_produit.nomproduit, commande_produit.quantitecommandee, " \
    "commande_produit.datelivraison, commande.datesouhaitee"

namespace Trace {

class TraceLookups;

struct KindInfo {
    const char* kind;
    const char* keyColumn;
    const char* groupName;  // the search group's name; empty for a kind without one
};

// The 29 kinds, in the order of the explorer's vocabulary.
const QList<KindInfo>& Kinds();
// nullptr for a kind outside the table (compared exactly).
const KindInfo* FindKind(const QString& kind);
QString KindGroupName(const QString& kind);

// The caption of the record node of the record set's current row; empty for a
// kind outside the table.
QString NodeCaption(const QString& kind, const KorvaneData::RecordSet& rs);
// The same, with the names and clients of one expansion or printout kept.
QString NodeCaption(const QString& kind, const KorvaneData::RecordSet& rs, TraceLookups& lookups);
// The identifier of the current row (its key column as a whole number); 0 for
// a kind outside the table.
qint32 NodeIdentifier(const QString& kind, const KorvaneData::RecordSet& rs);

// A tag split at its first "#": kind and identifier text.
struct NodeTag {
    QString kind;
    QString id;
};
NodeTag SplitTag(const QString& tag);

}  // namespace Trace
