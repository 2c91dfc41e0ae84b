/*
 * Connects the explorer window to the search and link code it runs. One function registers the
 * window's factory under its form name; the catalogue methods turn a built search into the answer
 * the window reads, and pass link requests back to the explorer. A level can be followed in two
 * ways: the base class traces it node by node, while the override asks the explorer to follow it
 * as a whole.
 */
#include "trace/TraceWindows.h"

#include "shell/CommandRegistry.h"
#include "trace/FrmTrace.h"
#include "trace/TraceExplorer.h"
#include "trace/TraceLookups.h"
#include "trace/TraceSearch.h"

namespace Trace {

void InstallTraceWindows() {
    KorvaneMain::CommandRegistry::addForm(QStringLiteral("FrmTrace"), [] { return new FrmTrace; });
}

SearchAnswer TraceCatalogues::SearchPair(const TraceExplorer& explorer, const SearchInputs& inputs) {
    const BuiltSearch built = BuildSearch(explorer, inputs.kind, inputs.field, inputs.termines);
    SearchAnswer answer;
    switch (built.outcome) {
    case SearchOutcome::Found:
        answer = {SearchAnswer::Run, built.query.kind, built.query.label, built.query.sql, built.query.params, {}, built.query.countSql};
        break;
    case SearchOutcome::InvalidNumber:
        answer.outcome = SearchAnswer::Invalid;
        answer.invalidLabel = QStringLiteral("Le numéro recherché");
        break;
    case SearchOutcome::InvalidClient:
        answer.outcome = SearchAnswer::Invalid;
        answer.invalidLabel = QStringLiteral("Le numéro de client");
        break;
    case SearchOutcome::Unavailable:
        answer.outcome = SearchAnswer::Unavailable;
        break;
    // The answer keeps its default outcome, with no query and no label.
    case SearchOutcome::NotFound:
        break;
    }
    return answer;
}

void TraceCatalogues::Trace(TraceExplorer& explorer, int node) { explorer.Trace(node); }

void TraceCatalogues::FollowLevel(TraceExplorer& explorer, int node) { explorer.Follow(node, true); }

void TraceCatalogue::FollowLevel(TraceExplorer& explorer, int node) {
    TraceLookups kept;
    // Every Trace call of this pass shares one set of lookups; it lives on this stack frame, so
    // the pointer is cleared before returning.
    explorer.lookups = &kept;
    ApplyToLevel(explorer.tree, node, [&](int n) { Trace(explorer, n); });
    explorer.lookups = nullptr;
}

}  // namespace Trace
