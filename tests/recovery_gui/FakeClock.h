#pragma once
// A clock for autosave and journal tests: time moves only when the test moves it, and the
// timers due on the way fire in order.
#include "recovery/RecoveryClock.h"

#include <QDateTime>
#include <algorithm>
#include <vector>

class FakeClock : public recovery::RecoveryClock
{
public:
    FakeClock() : m_now(QDateTime::currentMSecsSinceEpoch()) {}

    qint64 nowMs() const override { return m_now; }
    std::unique_ptr<recovery::RecoveryTimer> createTimer() override { return std::make_unique<Timer>(*this); }

    // Moves time forward by ms, firing every timer that falls due on the way.
    void advance(qint64 ms)
    {
        const qint64 target = m_now + ms;
        for (;;) {
            Timer *next = nullptr;
            for (Timer *t : m_timers)
                if (t->due >= 0 && t->due <= target && (!next || t->due < next->due))
                    next = t;
            if (!next)
                break;
            m_now = std::max(m_now, next->due);
            next->due = -1;
            if (next->timeout)
                next->timeout();
        }
        m_now = target;
    }
    void setNow(qint64 ms) { m_now = ms; }

private:
    struct Timer : recovery::RecoveryTimer {
        explicit Timer(FakeClock &c) : clock(c) { clock.m_timers.push_back(this); }
        ~Timer() override { std::erase(clock.m_timers, this); }
        void start(int ms) override { due = clock.m_now + std::max(0, ms); }
        void stop() override { due = -1; }
        bool isActive() const override { return due >= 0; }
        FakeClock &clock;
        qint64 due = -1;
    };
    qint64 m_now;
    std::vector<Timer *> m_timers;
};
