#pragma once
// Registers the explorer window with the command registry (the word "trace",
// the order window's client history), and the search and link catalogues the
// window runs.
#include "trace/TraceHandOvers.h"

namespace Trace {

void InstallTraceWindows();

// The search pairs and links of the catalogues.
class TraceCatalogues final : public Trace::TraceCatalogue {
public:
    SearchAnswer SearchPair(const TraceExplorer& explorer, const SearchInputs& inputs) override;
    void Trace(TraceExplorer& explorer, int node) override;
    // The level's rows read link by link for all its nodes at once.
    void FollowLevel(TraceExplorer& explorer, int node) override;
};

}  // namespace Trace
