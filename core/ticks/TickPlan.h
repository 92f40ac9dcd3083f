#pragma once
// When the clock's ticks fall: the decisions of the tick scheduler, as
// functions of the timer's state and the time of day, without a timer.
//
// A tick samples the time of day and draws when the second has changed. A
// tick that falls on the turn of a second lands on either side of it with the
// timer's jitter, so that one second is drawn twice and the next never. The
// ticks are therefore kept in the middle of the second (for an interval that
// divides the second, in the middle between two of its ticks). Other
// intervals keep no fixed place in the second and are left as they start.

#include <cstdint>

// How the ticks run.
enum class TickMode {
    Stopped,      // no ticks: the timer is off or its interval is 0
    Timer,        // the timer ticks at its interval
    MinuteSteps,  // nothing moves within a minute: one wake-up per minute
};

// The mode for the timer's state. `changesWithinMinute`: some part of the
// picture moves within a minute (the second hand, smoothly moving hands).
// Timers slower than a minute keep their own pace.
TickMode PlanTicks(bool enabled, int32_t interval, bool changesWithinMinute);

// The period of a tick's place in the second, or 0 for an interval that keeps none.
int32_t PhasePeriod(int32_t interval);

// Milliseconds from `millisecondOfSecond` to the next place of the ticks in
// the second; 0 for an interval that keeps none.
int32_t DelayToPhase(int32_t interval, int32_t millisecondOfSecond);

// How far a tick at `millisecondOfSecond` may stand from its place before the
// ticks are aligned again.
constexpr int32_t PhaseTolerance = 100;

// Whether ticks that fall at `millisecondOfSecond` have moved from their place
// by more than the tolerance; never for an interval that keeps none.
bool TicksOffPhase(int32_t interval, int32_t millisecondOfSecond);

// Milliseconds from `millisecondOfMinute` to the ticks' place in the first
// second of the next minute (the middle of the second for an interval that
// keeps none); a full minute when that place is now.
int32_t DelayToNextMinute(int32_t interval, int32_t millisecondOfMinute);
