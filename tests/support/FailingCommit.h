#pragma once
// The n-th outermost commit from now fails: an error is raised right before
// it, so that it and everything after it is lost, as a crash there would
// leave things. Disarmed when it goes out of scope, whether or not it fired.
//
//   { qvtest::FailingCommit fail(2); w->BtnOKStock->click(); }  // the first commit stands, the second never comes
#include "FailingHook.h"
#include "data/Transaction.h"

namespace qvtest {

class FailingCommit : public FailingHook<KorvaneData::BeforeNextCommit> {
public:
    explicit FailingCommit(int n) : FailingHook(n, QStringLiteral("Coupure avant validation")) {}
};

}  // namespace qvtest
