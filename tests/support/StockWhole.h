#pragma once
// What a cut save must never leave in the stock: receipts without their
// operation (or the reverse), and cached totals that are not their ledger's.
// For the crash tests, checked on the database a killed process left.
#include "data/SqlRunner.h"
#include "stock/StockLedger.h"

#include <gtest/gtest.h>

namespace qvtest {

// Each receipt numbered above `after` has its one receipt operation, and each
// such operation its receipt.
inline void ExpectWholeReceipts(qint32 after) {
    EXPECT_EQ(KorvaneData::GetCount("SELECT COUNT(*) FROM stock_entree e WHERE e.idstockentree > ? AND "
                                    "(SELECT COUNT(*) FROM stock_op o WHERE o.idstockentree = e.idstockentree "
                                    "AND o.lettrechangement = 'E') <> 1",
                                    {after}),
              0)
        << "receipts without their operation";
    EXPECT_EQ(KorvaneData::GetCount("SELECT COUNT(*) FROM stock_op o WHERE o.idstockentree > ? AND o.lettrechangement = 'E' AND "
                                    "NOT EXISTS (SELECT 1 FROM stock_entree e WHERE e.idstockentree = o.idstockentree)",
                                    {after}),
              0)
        << "receipt operations without their receipt";
}

// The raw material's cached totals, overall and per depot, are those of its ledger.
inline void ExpectTotalsOfLedger(qint32 idmp) {
    const Stock::LedgerTotals ledger = Stock::ComputeLedgerTotals(idmp);
    EXPECT_EQ(KorvaneData::GetCount("SELECT quantitemp FROM mp WHERE idmp = ?", {idmp}), ledger.total);
    for (auto it = ledger.depots.cbegin(); it != ledger.depots.cend(); ++it)
        EXPECT_EQ(KorvaneData::GetCount("SELECT quantitemp FROM stock_depot WHERE idmp = ? AND iddepot = ?", {idmp, it.key()}), it.value())
            << "depot " << it.key();
}

}  // namespace qvtest
