#pragma once
// The search: a kind and one of its fields (a pair "kind,field", compared
// exactly) and the value typed become one query over the kind's table, whose
// rows start the tree. Values reach SQL bound; "*" in the value is the LIKE
// wildcard.
#include <QString>
#include <QVariantList>

namespace Trace {

inline const QString SearchUnavailableText = QStringLiteral("Cette fonction de recherche est indisponible");

class TraceExplorer;

struct SearchQuery {
    QString kind;  // the node kind (the kind code)
    QString label;
    QString sql;
    QVariantList params;
    // The number of its rows without reading them (the same params); with the
    // cap on, only the rows shown are read. Empty: the rows are counted.
    QString countSql;
};

enum class SearchOutcome {
    Found,          // the tree holds the rows
    NotFound,       // the query found nothing: TrouvePas
    InvalidNumber,  // "id" not a number: "Le numéro recherché"
    InvalidClient,  // client number of the wrong length: "Le numéro de client"
    Unavailable,    // no such pair: SearchUnavailableText
};

// The number of search pairs the catalogue knows.
int SearchPairCount();
// True when the catalogue knows the pair.
bool HasSearchPair(const QString& kind, const QString& field);

// The query of a pair for the explorer's value (searchText) and period, with
// the look-ups of the value done (a name matching nothing gives 0). The query
// is set only when the outcome is Found; an "id" beyond 32 bits fails.
struct BuiltSearch {
    SearchOutcome outcome = SearchOutcome::Found;
    SearchQuery query;
};
BuiltSearch BuildSearch(const TraceExplorer& x, const QString& kind, const QString& field, bool termines);

}  // namespace Trace
