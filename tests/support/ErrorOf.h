#pragma once
// The error number a call raises, 0 when it raises none.
#include "base/KvError.h"

namespace qvtest {

template <typename F>
qint32 ErrorOf(F&& f) {
    try {
        f();
    } catch (const KorvaneFunctions::KvError& e) {
        return e.number();
    }
    return 0;
}

}  // namespace qvtest
