#pragma once
// Time for autosave and the crash journal: the current time and one-shot timers. The program
// uses the system clock and QTimer; tests install a clock they move forward themselves, so no
// test ever sleeps.
#include <QtGlobal>
#include <functional>
#include <memory>

namespace recovery {

class RecoveryTimer {
public:
    virtual ~RecoveryTimer() = default;
    // (Re)starts the timer: timeout runs once, milliseconds from now.
    virtual void start(int milliseconds) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;

    std::function<void()> timeout;
};

class RecoveryClock {
public:
    virtual ~RecoveryClock() = default;
    // Milliseconds since 1970-01-01 UTC.
    virtual qint64 nowMs() const = 0;
    virtual std::unique_ptr<RecoveryTimer> createTimer() = 0;

    static RecoveryClock &instance();
    // Replaces the clock in use for timers created from now on; nullptr goes back to the
    // system clock.
    static void install(std::unique_ptr<RecoveryClock> clock);
};

} // namespace recovery
