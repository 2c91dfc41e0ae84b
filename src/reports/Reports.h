#pragma once
// The reports' command targets.

namespace Reports {

// Registers the client list, the account lists, the lists of batches, of
// ordered products and of formulas, the stock sheet and the order statistics
// as the targets of their command words.
void InstallReports();

}  // namespace Reports
