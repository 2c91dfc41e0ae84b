#pragma once
// Registers the explorer window with the command registry (the word "trace",
// the order window's client history) and the catalogue answer used until the
// search and link catalogues are installed.
#include "trace/TraceHandOvers.h"

namespace Trace {

void InstallTraceWindows();

// Says "not available" for every search and link.
class TraceCatalogueNotBuilt final : public qv::TraceCatalogue {
public:
    SearchQuery SearchPair(const TraceExplorer& explorer, const SearchInputs& inputs) override;
    void Trace(TraceExplorer& explorer, int node) override;
};

}  // namespace Trace
