#pragma once
// What the explorer window asks of the search and link catalogues: the query
// of a kind/field pair, and the children a named link adds under a node. The
// window runs the catalogues of trace/TraceWindows.h; a test may give it
// others (FrmTrace::catalogue).
#include <QString>
#include <QVariantList>

namespace Trace {

class TraceExplorer;

// The window's inputs to one search.
struct SearchInputs {
    QString kind;       // the selected kind code
    QString field;      // the selected field code
    QString text;       // the text of CmbRecherche, after the client look-up
    bool termines = false;  // ChkTermines
};

// What the window does with a search pair.
struct SearchAnswer {
    enum Outcome {
        Run,          // hand sql to AddNodeGroupFromReq
        Unavailable,  // no such pair: "Cette fonction de recherche est indisponible"
        Invalid,      // the value does not fit the field: ErreurInvalide with invalidLabel
        Done,         // the catalogue said what there was to say
    };
    Outcome outcome = Done;
    QString kind, label, sql;
    QVariantList params;  // bound in order
    QString invalidLabel;
    QString countSql;  // as SearchQuery's
};

}  // namespace Trace

namespace Trace {

class TraceCatalogue {
public:
    virtual ~TraceCatalogue() = default;
    // The query of the pair inputs.kind "," inputs.field; the explorer gives
    // the period (GetDate).
    virtual ::Trace::SearchAnswer SearchPair(const ::Trace::TraceExplorer& explorer, const ::Trace::SearchInputs& inputs) = 0;
    // Follows the explorer's current link from node: makes it the traced node
    // and adds the rows found under it (or says the link does not exist).
    virtual void Trace(::Trace::TraceExplorer& explorer, int node) = 0;
    // Follows the current link from every node of the level of node (the
    // whole level ticked), with one set of look-ups; by default node by node.
    virtual void FollowLevel(::Trace::TraceExplorer& explorer, int node);
};

}  // namespace Trace
