#include "trace/TraceWindows.h"

#include "shell/CommandRegistry.h"
#include "shell/Commands.h"
#include "trace/FrmTrace.h"

namespace Trace {

void InstallTraceWindows() {
    qv::CommandRegistry::addForm(QStringLiteral("FrmTrace"), [] { return new FrmTrace; });
}

SearchQuery TraceCatalogueNotBuilt::SearchPair(const TraceExplorer&, const SearchInputs&) {
    KorvaneMain::FonctionNonDispo();
    return {};
}

void TraceCatalogueNotBuilt::Trace(TraceExplorer&, int) { KorvaneMain::FonctionNonDispo(); }

}  // namespace Trace
