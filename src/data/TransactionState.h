#pragma once
// Whether the transaction open on the shared connection is already lost: an
// inner guard ended without its Commit, so the outermost one will roll it all
// back. A test that runs a save inside a transaction of its own reads what the
// save would have left by itself.
namespace KorvaneData {

bool TransactionDoomed();

}  // namespace KorvaneData
