#pragma once
// The n-th statement Execute runs from now fails: an error is raised right
// before it, so that it and everything after it is not run, as a crash there
// would leave things (what ran outside a transaction stands; an open
// transaction rolls back). Disarmed when it goes out of scope, whether or not
// it fired.
//
//   { qvtest::FailingStatement cut(3); SplashLoadData(); }  // two statements ran, the third never came
#include "FailingHook.h"
#include "data/SqlRunner.h"

namespace qvtest {

class FailingStatement : public FailingHook<KorvaneData::BeforeNextExecute> {
public:
    explicit FailingStatement(int n) : FailingHook(n, QStringLiteral("Coupure avant l'instruction")) {}
};

}  // namespace qvtest
