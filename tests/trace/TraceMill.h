#pragma once
// A small mill with one or two rows of each of the explorer's 29 kinds: a
// client's order line, made as a batch from a received raw material, delivered
// on a trip, with the client's accounts and the reference rows around them.
#include "DbFixture.h"

namespace qvtest {

class TraceDbTest : public DbTest {
protected:
    void SetUp() override;
};

}  // namespace qvtest
