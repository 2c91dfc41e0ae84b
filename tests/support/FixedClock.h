#pragma once
// A clock that always reads the same moment.
#include "shell/Platform.h"

namespace qvtest {

class FixedClock : public qv::Clock {
public:
    explicit FixedClock(QDateTime t) : m_now(std::move(t)) {}
    QDateTime now() const override { return m_now; }

private:
    QDateTime m_now;
};

}  // namespace qvtest
