#pragma once
// The n-th call of a hook the program runs right before a step (a commit, a
// statement) raises an error, so that the step and everything after it is
// lost, as a crash there would leave things. Disarmed when it goes out of
// scope, whether or not it fired. FailingCommit.h and FailingStatement.h.
#include "base/KvError.h"

#include <functional>

namespace qvtest {

template <void (*SetHook)(std::function<void()>)>
class FailingHook {
public:
    FailingHook(int n, const QString& cut) { arm(n, cut); }
    ~FailingHook() { SetHook({}); }
    FailingHook(const FailingHook&) = delete;
    FailingHook& operator=(const FailingHook&) = delete;

private:
    static void arm(int n, const QString& cut) {
        SetHook([n, cut] {
            if (n <= 1) throw KorvaneFunctions::KvError(KorvaneFunctions::Err::Internal, cut);
            arm(n - 1, cut);
        });
    }
};

}  // namespace qvtest
