#pragma once
// A database holding raw material 5 "MAÏS" without a stock series yet, with
// the clock stopped at `Now` for the stock operations.
#include "DbFixture.h"
#include "FixedClock.h"
#include "base/Platform.h"

#include <memory>

namespace qvtest {

class StockDbTest : public DbTest {
protected:
    static inline const QDateTime Now{QDate(2026, 12, 14), QTime(10, 0)};

    void SetUp() override {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        m_clock.set(std::make_unique<FixedClock>(Now));
        addMPSansSerie(5, "MAÏS");
    }
    void TearDown() override {
        m_clock.restore();
        DbTest::TearDown();
    }
    void addMPSansSerie(int idmp, const QString& nom) {
        insertRow("mp", {{"idmp", idmp}, {"nommp", nom}, {"idstockserie", QVariant()}});
    }

private:
    ScopedClock m_clock;
};

}  // namespace qvtest
