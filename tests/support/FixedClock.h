#pragma once
// Clocks for tests: one that always reads the same moment (and one of those
// that counts its waits), one whose waits take no time, and the scope that
// puts any of them in place.
#include "base/Platform.h"

#include <memory>

namespace qvtest {

// Always reads the same moment; waits are real.
class FixedClock : public KorvaneFunctions::Clock {
public:
    explicit FixedClock(QDateTime t) : m_now(std::move(t)) {}
    QDateTime now() const override { return m_now; }

private:
    QDateTime m_now;
};

// Reads the same moment and adds up the waits asked of it (which are real):
// a click that must not hold a fixed wait checks it is still 0.
class WaitsRecorded : public FixedClock {
public:
    using FixedClock::FixedClock;
    void sleep(int ms, bool processEvents) const override {
        waited += ms;
        FixedClock::sleep(ms, processEvents);
    }
    mutable qint64 waited = 0;
};

// Waits end at once: the clock moves on by the time asked. The date is the real one.
class InstantClock : public KorvaneFunctions::Clock {
public:
    qint64 ticks() const override { return m_ticks; }
    void sleep(int ms, bool) const override { m_ticks += qMax(ms, 1); }

private:
    mutable qint64 m_ticks = 0;
};

// Makes a clock the process's one for a scope; set() swaps in another and the
// first one taken out comes back at the end.
class ScopedClock {
public:
    ScopedClock() = default;
    explicit ScopedClock(std::unique_ptr<KorvaneFunctions::Clock> c) { set(std::move(c)); }
    ~ScopedClock() { restore(); }
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;

    void set(std::unique_ptr<KorvaneFunctions::Clock> c) {
        const bool first = !m_clock;
        m_clock = c.get();
        auto previous = KorvaneFunctions::SetClock(std::move(c));
        if (first) m_previous = std::move(previous);
    }
    // Puts the clock found at the first set() back now.
    void restore() {
        if (m_clock) KorvaneFunctions::SetClock(std::move(m_previous));
        m_clock = nullptr;
    }
    KorvaneFunctions::Clock* get() const { return m_clock; }

private:
    KorvaneFunctions::Clock* m_clock = nullptr;
    std::unique_ptr<KorvaneFunctions::Clock> m_previous;
};

}  // namespace qvtest
