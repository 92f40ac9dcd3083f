/*
 * Computes when ticks should fall, in plain arithmetic on milliseconds; PhasePeriod decides
 * whether an interval has a fixed place, and the delay functions build on it.
 */
#include "TickPlan.h"

#include <algorithm>

namespace {

constexpr int32_t Minute = 60000;

// `value` brought into [0, period).
int32_t Wrapped(int32_t value, int32_t period) { return (value % period + period) % period; }

}  // namespace

TickMode PlanTicks(bool enabled, int32_t interval, bool changesWithinMinute)
{
    // Qt would fire an interval of 0 as often as it can; here 0 means no ticks.
    if (!enabled || interval <= 0) return TickMode::Stopped;
    return !changesWithinMinute && interval < Minute ? TickMode::MinuteSteps : TickMode::Timer;
}

int32_t PhasePeriod(int32_t interval)
{
    if (interval <= 0) return 0;
    if (interval % 1000 == 0) return 1000;
    // 250 divides the second and is its own period; 300 does not and has none.
    return 1000 % interval == 0 ? interval : 0;
}

int32_t DelayToPhase(int32_t interval, int32_t millisecondOfSecond)
{
    const int32_t period = PhasePeriod(interval);
    // For an interval of 1000 at 700 ms, 500 - 700 = -200 wraps to 800, the middle of the next
    // second.
    return period == 0 ? 0 : Wrapped(period / 2 - millisecondOfSecond, period);
}

bool TicksOffPhase(int32_t interval, int32_t millisecondOfSecond)
{
    const int32_t period = PhasePeriod(interval);
    if (period == 0) return false;
    const int32_t off = Wrapped(millisecondOfSecond - period / 2, period);
    // Takes the shorter way round: with period 1000, a tick at 450 is 950 past its place but only
    // 50 before it.
    return std::min(off, period - off) > PhaseTolerance;
}

int32_t DelayToNextMinute(int32_t interval, int32_t millisecondOfMinute)
{
    const int32_t period = PhasePeriod(interval);
    const int32_t place = period ? period / 2 : 500;
    const int32_t delay = Wrapped(place - millisecondOfMinute, Minute);
    return delay == 0 ? Minute : delay;
}
