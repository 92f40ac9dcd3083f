// The alarm's rule without a window: which sums name a time of day, and which
// redraws set the alarm off given the minute that fired last.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>

#include "core/alarm/AlarmRule.h"
#include "core/system/LocalTime.h"

namespace {

constexpr int32_t Max = std::numeric_limits<int32_t>::max();
constexpr int32_t Min = std::numeric_limits<int32_t>::min();

struct SumCase {
    int32_t hour;
    int32_t minute;
    std::optional<int32_t> seconds;
};

TEST(AlarmSecondOfDay, OnlyTheSumCountsAndOnlyWithinTheDay)
{
    const SumCase cases[] = {
        {7, 30, 27000},
        {0, 0, 0},
        {23, 59, 86340},
        {7, 75, 29700},           // 08:15
        {0, 1439, 86340},         // 23:59
        {-1, 510, 27000},         // 07:30 by the sum
        {24, 0, std::nullopt},    // a whole day
        {0, 1440, std::nullopt},
        {-1, 59, std::nullopt},   // one minute before midnight is not 23:59
        {0, -1, std::nullopt},
        // Beyond 32 bits: the exact sum decides. Minute 1073742274 wrapped
        // in 32-bit arithmetic would come to 07:30; its real sum is far
        // beyond a day. The last case overflows 32 bits in the product but
        // sums to 07:30 exactly.
        {0, 1073742274, std::nullopt},
        {596524, 0, std::nullopt},
        {Max, Max, std::nullopt},
        {Min, Min, std::nullopt},
        {Max, Min, std::nullopt},
        {Min, Max, std::nullopt},
        {-596523, 35791830, 27000},
    };
    for (const SumCase& c : cases)
        EXPECT_EQ(AlarmSecondOfDay(c.hour, c.minute), c.seconds) << "hour " << c.hour << ", minute " << c.minute;
}

platform::LocalTimeRecord At(uint16_t day, uint16_t hour, uint16_t minute, uint16_t second)
{
    platform::LocalTimeRecord t = platform::TimeOfDay(hour, minute, second);
    t.day = day;
    return t;
}

AlarmMark Fired(uint16_t day, int32_t minuteOfDay) { return {2026, 1, day, minuteOfDay}; }

struct DueCase {
    const char* what;
    platform::LocalTimeRecord now;
    int32_t hour;
    int32_t minute;
    AlarmMark lastFired;
    std::optional<AlarmMark> due;
};

TEST(AlarmDue, FiresOncePerDateAndAlarmMinute)
{
    const AlarmMark never;
    const DueCase cases[] = {
        {"second 0 of the alarm minute", At(1, 7, 30, 0), 7, 30, never, Fired(1, 450)},
        {"a later second when second 0 was missed", At(1, 7, 30, 1), 7, 30, never, Fired(1, 450)},
        {"the minute's last second", At(1, 7, 30, 59), 7, 30, never, Fired(1, 450)},
        {"the second before", At(1, 7, 29, 59), 7, 30, never, std::nullopt},
        {"the minute after", At(1, 7, 31, 0), 7, 30, never, std::nullopt},
        {"midnight", At(2, 0, 0, 0), 0, 0, never, Fired(2, 0)},
        {"hour 7, minute 75", At(1, 8, 15, 0), 7, 75, never, Fired(1, 495)},
        {"not at 07:15 for hour 7, minute 75", At(1, 7, 15, 0), 7, 75, never, std::nullopt},
        {"24:00 is not midnight", At(2, 0, 0, 0), 24, 0, never, std::nullopt},
        {"a negative sum is not the evening before", At(1, 23, 59, 0), -1, 59, never, std::nullopt},
        {"already fired this minute", At(1, 7, 30, 0), 7, 30, Fired(1, 450), std::nullopt},
        {"already fired, later in the minute", At(1, 7, 30, 59), 7, 30, Fired(1, 450), std::nullopt},
        {"the next day", At(2, 7, 30, 0), 7, 30, Fired(1, 450), Fired(2, 450)},
        {"the same date a month on", {2026, 2, 0, 1, 7, 30, 0, 0}, 7, 30, Fired(1, 450), AlarmMark{2026, 2, 1, 450}},
        {"a later minute the same day", At(1, 7, 31, 0), 7, 31, Fired(1, 450), Fired(1, 451)},
        {"a time that reaches the stored minute by another sum", At(1, 7, 30, 5), -1, 510, Fired(1, 450),
         std::nullopt},
    };
    for (const DueCase& c : cases) EXPECT_EQ(AlarmDue(c.now, c.hour, c.minute, c.lastFired), c.due) << c.what;
}

platform::LocalTimeRecord On(uint16_t month, uint16_t day, uint16_t hour, uint16_t minute, uint16_t second)
{
    return {2026, month, 0, day, hour, minute, second, 0};
}

struct StepCase {
    const char* what;
    platform::LocalTimeRecord previous;
    platform::LocalTimeRecord now;
    int32_t hour;
    int32_t minute;
    AlarmMark lastFired;
    std::optional<AlarmMark> due;
};

// The redraw before is known: a time of day that steps over the alarm minute
// still rings, once, as long as the minute is less than an hour behind.
TEST(AlarmDue, ASkippedAlarmMinuteRingsOnceWithinTheHour)
{
    const AlarmMark never;
    const AlarmMark march29{2026, 3, 29, 150};
    const StepCase cases[] = {
        // Europe/Berlin, 2026-03-29: 01:59:59 is followed by 03:00:00.
        {"spring forward over 02:30", On(3, 29, 1, 59, 59), On(3, 29, 3, 0, 0), 2, 30, never, march29},
        {"spring forward over 02:00", On(3, 29, 1, 59, 59), On(3, 29, 3, 0, 0), 2, 0, never, AlarmMark{2026, 3, 29, 120}},
        {"spring forward at two-second ticks", On(3, 29, 1, 59, 58), On(3, 29, 3, 0, 0), 2, 59, never,
         AlarmMark{2026, 3, 29, 179}},
        {"the redraw after the spring forward", On(3, 29, 3, 0, 0), On(3, 29, 3, 0, 1), 2, 30, march29, std::nullopt},
        {"a later redraw of the same hour", On(3, 29, 3, 0, 0), On(3, 29, 3, 20, 0), 2, 30, march29, std::nullopt},
        // Europe/Berlin, 2026-10-25: 02:59:59 is followed by 02:00:00 again.
        {"fall back into the fired minute", On(10, 25, 2, 59, 59), On(10, 25, 2, 30, 0), 2, 30,
         AlarmMark{2026, 10, 25, 150}, std::nullopt},
        {"fall back, the hour repeated", On(10, 25, 2, 59, 59), On(10, 25, 2, 0, 0), 2, 30, AlarmMark{2026, 10, 25, 150},
         std::nullopt},
        // The time of day set forward.
        {"set forward past the minute", On(1, 1, 7, 29, 50), On(1, 1, 7, 45, 0), 7, 30, never, Fired(1, 450)},
        {"set forward 59 minutes past the minute's end", On(1, 1, 7, 29, 50), On(1, 1, 8, 30, 59), 7, 30, never,
         Fired(1, 450)},
        {"set forward an hour past the minute's end", On(1, 1, 7, 29, 50), On(1, 1, 8, 31, 0), 7, 30, never,
         std::nullopt},
        {"a night's sleep does not ring the morning's alarm", On(1, 1, 23, 0, 0), On(1, 2, 9, 0, 0), 7, 30, never,
         std::nullopt},
        {"set forward but still before the minute", On(1, 1, 7, 0, 0), On(1, 1, 7, 29, 59), 7, 30, never, std::nullopt},
        {"already fired before the step", On(1, 1, 7, 29, 50), On(1, 1, 7, 45, 0), 7, 30, Fired(1, 450), std::nullopt},
        {"yesterday's mark does not count today", On(1, 2, 7, 29, 50), On(1, 2, 7, 45, 0), 7, 30, Fired(1, 450),
         Fired(2, 450)},
        // Over midnight: the alarm minute belongs to the day it began on.
        {"23:50 stepped over into the next day", On(1, 31, 23, 49, 0), On(2, 1, 0, 10, 0), 23, 50, never,
         AlarmMark{2026, 1, 31, 1430}},
        {"00:05 stepped over from the day before", On(12, 31, 23, 59, 0), {2027, 1, 0, 1, 0, 20, 0, 0}, 0, 5, never,
         AlarmMark{2027, 1, 1, 5}},
        // Ordinary redraws and a clock set back.
        {"one second on, before the minute", On(1, 1, 7, 29, 58), On(1, 1, 7, 29, 59), 7, 30, never, std::nullopt},
        {"one second on, after the minute", On(1, 1, 7, 31, 0), On(1, 1, 7, 31, 1), 7, 30, never, std::nullopt},
        {"set back over the minute", On(1, 1, 7, 45, 0), On(1, 1, 7, 20, 0), 7, 30, never, std::nullopt},
        {"set back to after the minute", On(1, 1, 8, 0, 0), On(1, 1, 7, 40, 0), 7, 30, never, std::nullopt},
    };
    for (const StepCase& c : cases)
        EXPECT_EQ(AlarmDue(c.now, c.hour, c.minute, c.lastFired, c.previous), c.due) << c.what;
}

// The same record read in another time zone.
platform::LocalTimeRecord InZone(uint32_t zone, platform::LocalTimeRecord t)
{
    t.zone = zone;
    return t;
}

// A change of the time zone moves the clock's time of day as a step would,
// but skips no alarm minute: the alarm keeps to the new zone's clock.
TEST(AlarmDue, AZoneChangeIsNotASkippedMinute)
{
    const AlarmMark never;
    const StepCase cases[] = {
        {"an hour east, over the alarm minute", On(1, 1, 7, 10, 0), InZone(1, On(1, 1, 8, 10, 0)), 7, 30, never,
         std::nullopt},
        {"the same jump in one zone is the clock set forward", On(1, 1, 7, 10, 0), On(1, 1, 8, 10, 0), 7, 30, never,
         Fired(1, 450)},
        {"eight hours east, over midnight", On(1, 1, 23, 50, 0), InZone(1, On(1, 2, 7, 50, 0)), 7, 30, never,
         std::nullopt},
        {"half an hour east, into the alarm minute: it is 07:30 now", On(1, 1, 7, 0, 10),
         InZone(1, On(1, 1, 7, 30, 10)), 7, 30, never, Fired(1, 450)},
        {"an hour west after it rang", On(1, 1, 7, 45, 0), InZone(1, On(1, 1, 6, 45, 0)), 7, 30, Fired(1, 450),
         std::nullopt},
        {"then 07:30 of the new zone: it rang on this date already", InZone(1, On(1, 1, 7, 29, 59)),
         InZone(1, On(1, 1, 7, 30, 0)), 7, 30, Fired(1, 450), std::nullopt},
        {"an hour west before it rang: 07:30 of the new zone rings", InZone(1, On(1, 1, 7, 29, 59)),
         InZone(1, On(1, 1, 7, 30, 0)), 7, 30, never, Fired(1, 450)},
        {"the next day in the new zone", InZone(1, On(1, 2, 7, 29, 59)), InZone(1, On(1, 2, 7, 30, 0)), 7, 30,
         Fired(1, 450), Fired(2, 450)},
        {"a step within the new zone still rings", InZone(2, On(3, 29, 1, 59, 59)), InZone(2, On(3, 29, 3, 0, 0)), 2,
         30, never, AlarmMark{2026, 3, 29, 150}},
    };
    for (const StepCase& c : cases)
        EXPECT_EQ(AlarmDue(c.now, c.hour, c.minute, c.lastFired, c.previous), c.due) << c.what;
}

}  // namespace
