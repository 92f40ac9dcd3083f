// When the clock's ticks fall: the mode for a timer state, the place the
// ticks keep in the second, when they have left it, and the wake-up at the
// next minute.

#include <gtest/gtest.h>

#include "core/ticks/TickPlan.h"

TEST(TickPlan, ModeFollowsTheTimerAndWhatMovesWithinAMinute)
{
    const struct {
        bool enabled;
        int32_t interval;
        bool changesWithinMinute;
        TickMode mode;
    } cases[] = {
        {false, 1000, true, TickMode::Stopped},  // before the clock stands
        {true, 0, true, TickMode::Stopped},      // 0 stops the clock
        {true, 0, false, TickMode::Stopped},
        {true, 1000, true, TickMode::Timer},  // a second hand or smooth hands
        {true, 1000, false, TickMode::MinuteSteps},
        {true, 59999, false, TickMode::MinuteSteps},
        {true, 60000, false, TickMode::Timer},  // a timer slower than a minute keeps its own pace
        {true, 120000, false, TickMode::Timer},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PlanTicks(c.enabled, c.interval, c.changesWithinMinute), c.mode)
            << c.enabled << ' ' << c.interval << ' ' << c.changesWithinMinute;
}

TEST(TickPlan, TicksKeepTheMiddleOfTheSecondOrOfTheirShareOfIt)
{
    const struct {
        int32_t interval;
        int32_t period;
        int32_t at;     // the millisecond of the second now
        int32_t delay;  // to the next place
    } cases[] = {
        {1000, 1000, 0, 500},   {1000, 1000, 499, 1},  {1000, 1000, 500, 0},  {1000, 1000, 501, 999},
        {3000, 1000, 900, 600},  // a whole number of seconds keeps the middle of the second
        {250, 250, 0, 125},     {250, 250, 125, 0},    {250, 250, 130, 245},  {250, 250, 999, 126},
        {300, 0, 0, 0},          // 300 does not divide the second: no place
        {1500, 0, 400, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PhasePeriod(c.interval), c.period) << c.interval;
        EXPECT_EQ(DelayToPhase(c.interval, c.at), c.delay) << c.interval << " at " << c.at;
    }
}

TEST(TickPlan, TicksAreOffTheirPlaceBeyondTheToleranceOnEitherSide)
{
    const struct {
        int32_t interval;
        int32_t at;
        bool off;
    } cases[] = {
        {1000, 500, false}, {1000, 600, false}, {1000, 601, true}, {1000, 400, false}, {1000, 399, true},
        {1000, 0, true},                         // on the turn of the second
        {250, 125, false},  {250, 25, false},   {250, 24, true},   {250, 250 + 125, false},
        {300, 0, false},                         // no place to be off
    };
    for (const auto& c : cases) EXPECT_EQ(TicksOffPhase(c.interval, c.at), c.off) << c.interval << " at " << c.at;
}

TEST(TickPlan, WakeUpFallsOnTheTicksPlaceInTheNextMinutesFirstSecond)
{
    const struct {
        int32_t interval;
        int32_t at;  // the millisecond of the minute now
        int32_t delay;
    } cases[] = {
        {1000, 0, 500},          // still before the place in this minute's first second
        {1000, 500, 60000},      // at the place now: the next minute's
        {1000, 501, 59999},
        {1000, 59999, 501},
        {250, 30000, 30125},
        {300, 10000, 50500},     // no place in the second: its middle
    };
    for (const auto& c : cases) EXPECT_EQ(DelayToNextMinute(c.interval, c.at), c.delay) << c.interval << " at " << c.at;
}
