/*
 * Gives the recovery code its clock: one holder, created on first use, keeps the clock in use;
 * instance fills it with a system clock built on QDateTime and single-shot coarse QTimers when it
 * is empty, and install swaps it for timers created afterwards.
 */
#include "recovery/RecoveryClock.h"

#include <QDateTime>
#include <QTimer>

namespace recovery {

namespace {

class SystemTimer : public RecoveryTimer {
public:
    SystemTimer()
    {
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::CoarseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (timeout)
                timeout();
        });
    }
    // Negative delays are raised to 0, so start(-5) fires on the next pass of the event loop, just
    // like start(0).
    void start(int milliseconds) override { m_timer.start(std::max(0, milliseconds)); }
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
};

class SystemClock : public RecoveryClock {
public:
    qint64 nowMs() const override { return QDateTime::currentMSecsSinceEpoch(); }
    std::unique_ptr<RecoveryTimer> createTimer() override { return std::make_unique<SystemTimer>(); }
};

// A function-local static, so the holder is built on the first call whatever the order of static
// initialisation; after install(nullptr) the next instance call creates a fresh system clock.
std::unique_ptr<RecoveryClock> &current()
{
    static std::unique_ptr<RecoveryClock> clock;
    return clock;
}

} // namespace

RecoveryClock &RecoveryClock::instance()
{
    if (!current())
        current() = std::make_unique<SystemClock>();
    return *current();
}

void RecoveryClock::install(std::unique_ptr<RecoveryClock> clock)
{
    current() = std::move(clock);
}

} // namespace recovery
