#include "TickScheduler.h"

#include <QTimer>

#include "core/ticks/TickPlan.h"

namespace {

constexpr std::chrono::milliseconds PlaceCheckInterval{60000};

int32_t MillisecondsInto(int32_t span)
{
    using namespace std::chrono;
    return int32_t(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count() % span);
}

}  // namespace

TickScheduler::TickScheduler(QObject& owner, std::function<void()> tick, std::function<bool()> changesWithinMinute)
    : timer_(new QTimer(&owner)),
      tick_(std::move(tick)),
      changesWithinMinute_(std::move(changesWithinMinute)),
      wake_(owner, [this] { Woken(); })
{
    timer_->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer_, &QTimer::timeout, timer_, [this] {
        tick_();
        CheckPlaceIfDue();
    });
}

void TickScheduler::SetInterval(int32_t milliseconds)
{
    interval_ = milliseconds;
    Apply();
}

void TickScheduler::Enable()
{
    enabled_ = true;
    Apply();
}

bool TickScheduler::Planned() const { return minuteSteps_ || timer_->isActive(); }

void TickScheduler::Apply()
{
    ++schedule_;
    nextPlaceCheck_ = std::chrono::steady_clock::time_point::max();
    const TickMode mode = PlanTicks(enabled_, interval_, changesWithinMinute_());
    minuteSteps_ = mode == TickMode::MinuteSteps;
    switch (mode) {
    case TickMode::MinuteSteps:
        // No wake-up in between that would draw nothing.
        timer_->stop();
        timer_->setInterval(interval_);
        WakeNextMinute();
        break;
    case TickMode::Timer:
        timer_->start(interval_);
        Align(schedule_, interval_);
        wake_.WhenClockSet();
        break;
    case TickMode::Stopped:
        timer_->stop();
        wake_.Cancel();
        break;
    }
}

bool TickScheduler::Current(unsigned schedule, int32_t interval) const
{
    return schedule == schedule_ && timer_->isActive() && timer_->interval() == interval;
}

void TickScheduler::PlanPlaceCheck() { nextPlaceCheck_ = std::chrono::steady_clock::now() + PlaceCheckInterval; }

// Called by the timer's ticks: once a minute, aligns the ticks again when
// they have moved from their place.
void TickScheduler::CheckPlaceIfDue()
{
    if (std::chrono::steady_clock::now() < nextPlaceCheck_) return;
    nextPlaceCheck_ = std::chrono::steady_clock::time_point::max();
    const int32_t interval = timer_->interval();
    if (!timer_->isActive() || PhasePeriod(interval) == 0) return;
    if (TicksOffPhase(interval, MillisecondsInto(1000))) {
        Align(schedule_, interval);
        return;
    }
    PlanPlaceCheck();
}

// Restarts the running timer at the next place in the second and ticks there.
void TickScheduler::Align(unsigned schedule, int32_t interval)
{
    if (PhasePeriod(interval) == 0) return;
    QTimer::singleShot(DelayToPhase(interval, MillisecondsInto(1000)), Qt::PreciseTimer, timer_, [=, this] {
        if (!Current(schedule, interval)) return;
        timer_->start();
        tick_();
        PlanPlaceCheck();
    });
}

// Sleeps until the ticks' place in the first second of the next minute on
// the wall clock.
void TickScheduler::WakeNextMinute()
{
    using namespace std::chrono;
    const system_clock::time_point now = system_clock::now();
    const auto intoMinute = int32_t(duration_cast<milliseconds>(now.time_since_epoch()).count() % 60000);
    wake_.At(now + milliseconds(DelayToNextMinute(interval_, intoMinute)));
}

// The next minute has come, or the clock was set (a resume, a step): while
// the clock sleeps from minute to minute it ticks now and plans the next
// minute from the time it now reads; a running timer is aligned again, which
// ticks within the second (a timer that keeps no place ticks now). A tick
// that changes the timer's state has planned what follows itself.
void TickScheduler::Woken()
{
    const unsigned schedule = schedule_;
    if (minuteSteps_) {
        tick_();
        if (schedule == schedule_) WakeNextMinute();
        return;
    }
    if (!timer_->isActive()) return;
    const int32_t interval = timer_->interval();
    if (PhasePeriod(interval) != 0) {
        Align(schedule, interval);
    } else {
        tick_();
    }
    if (schedule == schedule_) wake_.WhenClockSet();
}
