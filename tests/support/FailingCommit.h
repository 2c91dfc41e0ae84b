#pragma once
// The n-th outermost commit from now fails: an error is raised right before
// it, so that it and everything after it is lost, as a crash there would
// leave things. Disarmed when it goes out of scope, whether or not it fired.
//
//   { qvtest::FailingCommit fail(2); w->BtnOKStock->click(); }  // the first commit stands, the second never comes
#include "base/KvError.h"
#include "data/Transaction.h"

namespace qvtest {

class FailingCommit {
public:
    explicit FailingCommit(int n) { arm(n); }
    ~FailingCommit() { KorvaneData::BeforeNextCommit({}); }
    FailingCommit(const FailingCommit&) = delete;
    FailingCommit& operator=(const FailingCommit&) = delete;

private:
    static void arm(int n) {
        KorvaneData::BeforeNextCommit([n] {
            if (n <= 1) throw KorvaneFunctions::KvError(KorvaneFunctions::Err::Internal, QStringLiteral("Coupure avant validation"));
            arm(n - 1);
        });
    }
};

}  // namespace qvtest
