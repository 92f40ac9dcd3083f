#pragma once
// A wake-up at a time of the wall clock, the system's time of day. A span of
// Qt's timers runs on the steady clock, which stands still while the machine
// is suspended and does not move when the clock is set: a wake-up planned as
// "in 40 seconds" comes after a resume as late as the machine slept, and the
// clock shows the evening's time meanwhile. On Linux a timer on the real-time
// clock (timerfd) wakes at the wall-clock time itself, and at once when the
// clock is set or steps on a resume; where there is none, a steady timer
// stands in and a step of the clock is seen at the planned wake-up only.

#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>

class QSocketNotifier;
class QTimer;

namespace platform {

class WallClockWake {
public:
    // `wake` runs on the GUI thread at the planned time, or when the clock is
    // set before then; the timer is a child of `owner`.
    WallClockWake(QObject& owner, std::function<void()> wake);
    ~WallClockWake();
    WallClockWake(const WallClockWake&) = delete;
    WallClockWake& operator=(const WallClockWake&) = delete;

    // Wakes once at `when` (at once when it has passed), or when the clock is
    // set before; replaces the wake-up planned before.
    void At(std::chrono::system_clock::time_point when);
    // Wakes only when the clock is set; replaces the wake-up planned before.
    void WhenClockSet();
    // No wake-up.
    void Cancel();

    // Whether a step of the wall clock wakes at once (a real-time timer is to
    // be had here).
    bool SeesClockSteps() const;

private:
    friend void WakeAsIfTheClockWasSet();
    void Arm(std::chrono::system_clock::time_point when);
    void Woken();
    void WakeIfPlanned();

    std::function<void()> wake_;
    int fd_ = -1;                         // the timerfd, where there is one
    QPointer<QSocketNotifier> notifier_;  // its readiness
    QPointer<QTimer> fallback_;           // the steady timer elsewhere
    bool armed_ = false;                  // a wake-up is planned
};

// Wakes every planned wake-up as a step of the wall clock does, for tests: the
// real clock is the system's and no test may set it.
void WakeAsIfTheClockWasSet();

}  // namespace platform
