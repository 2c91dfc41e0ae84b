#pragma once
// The small mill of TraceMill with what the links walk through: the receipt
// 12 of wheat feeds series 11 (current) and 13 (closed); batch 20 drew on
// series 11 for order line 31, loaded on trip 40 with line 33 and delivered on
// note 41; batch 23 came before it; line 31's lysine was delivered as such
// from series 14. Formula 4 (version 9) holds wheat, the accounts and the
// reference rows point at each other. The /logsql trace is on, so that a test
// reads back the statements a link ran.
#include "TraceMill.h"

#include <QStringList>

namespace qvtest {

class TraceLinkDbTest : public TraceDbTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // The statements traced since the last call, without their time stamps.
    QStringList statements();

private:
    qsizetype read_ = 0;
};

}  // namespace qvtest
