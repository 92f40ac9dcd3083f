#pragma once
// The clock's tick scheduler: runs the clock timer and plans the ticks as
// the tick plan decides (core/ticks/TickPlan.h). A running timer is kept in
// the middle of the second, its place checked once a minute by a tick, so
// that the check wakes nothing of its own: the timer runs on the steady
// clock, and the time of day may be slewed or set against it. While nothing
// in the picture moves within a minute, the timer stops and the clock sleeps
// from one minute to the next on the wall clock (WallClockWake.h), so that
// a resume or a step of the clock wakes it at once, not a minute late. A
// running timer is also aligned again at once after such a step.

#include <QObject>

#include <chrono>
#include <cstdint>
#include <functional>

#include "platform/WallClockWake.h"

class QTimer;

class TickScheduler {
public:
    // `tick` draws; `changesWithinMinute` says, whenever the state is
    // applied, whether some part of the picture moves within a minute. The
    // timer is a child of `owner` and is created stopped.
    TickScheduler(QObject& owner, std::function<void()> tick, std::function<bool()> changesWithinMinute);
    // The timer's handlers hold this object: it stays where it was made.
    TickScheduler(const TickScheduler&) = delete;
    TickScheduler& operator=(const TickScheduler&) = delete;

    QTimer* Timer() const { return timer_; }

    // The timer's interval as the settings give it (not negative): 0 stops the ticks.
    void SetInterval(int32_t milliseconds);
    // Starts the ticks at the interval set; until then none runs.
    void Enable();
    // Whether a tick is planned: the running timer, or the wake-up at the next minute.
    bool Planned() const;
    bool SleepsUntilNextMinute() const { return minuteSteps_; }

private:
    void Apply();
    void CheckPlaceIfDue();
    void Align(unsigned schedule, int32_t interval);
    void WakeNextMinute();
    void Woken();
    bool Current(unsigned schedule, int32_t interval) const;
    void PlanPlaceCheck();

    QTimer* timer_;
    std::function<void()> tick_;
    std::function<bool()> changesWithinMinute_;
    bool enabled_ = false;
    int32_t interval_ = 1000;
    bool minuteSteps_ = false;
    unsigned schedule_ = 0;  // counts the timer's starts; a stale alignment stops
    // The wake-up at the next minute while the clock sleeps; while the timer
    // runs, the watch for a step of the clock.
    platform::WallClockWake wake_;
    // When a tick next checks its place; never while no alignment runs.
    std::chrono::steady_clock::time_point nextPlaceCheck_ = std::chrono::steady_clock::time_point::max();
};
