// The alarm's rule without a window: which sums name a time of day, and which
// redraws set the alarm off given the minute that fired last.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>

#include "app/Alarm.h"
#include "platform/LocalTime.h"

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

}  // namespace
