#include "AlarmRule.h"

namespace {

constexpr int64_t SecondsPerDay = 24 * 60 * 60;
constexpr int64_t CatchUpSeconds = 60 * 60;  // how long after its minute a skipped alarm still rings

// Days since 1970-01-01 of a civil date (proleptic Gregorian calendar).
int64_t DaysSinceEpoch(int64_t year, int64_t month, int64_t day)
{
    year -= month <= 2 ? 1 : 0;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yearOfEra = year - era * 400;
    const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

// The wall-clock reading as seconds on one scale, ignoring the offset from
// UTC: what the clock on the wall shows, which is what the alarm is set by.
int64_t WallSeconds(const platform::LocalTimeRecord& t)
{
    return DaysSinceEpoch(t.year, t.month, t.day) * SecondsPerDay + int64_t{t.hour} * 3600 + int64_t{t.minute} * 60 +
           t.second;
}

// The date of a day number.
AlarmMark MarkOn(int64_t days, int32_t minuteOfDay)
{
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t dayOfEra = days - era * 146097;
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t mp = (5 * dayOfYear + 2) / 153;
    const int64_t day = dayOfYear - (153 * mp + 2) / 5 + 1;
    const int64_t month = mp < 10 ? mp + 3 : mp - 9;
    const int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    return {static_cast<uint16_t>(year), static_cast<uint16_t>(month), static_cast<uint16_t>(day), minuteOfDay};
}

}  // namespace

std::optional<int32_t> AlarmSecondOfDay(int32_t hour, int32_t minute)
{
    // In 64 bits the products and the sum of any two 32-bit values are exact
    // (at most about 7.7e12 in magnitude), so a stored value of any size is
    // simply a time that is or is not within the day, never an error.
    const int64_t seconds = int64_t{hour} * 3600 + int64_t{minute} * 60;
    if (seconds < 0 || seconds >= SecondsPerDay) return std::nullopt;
    return static_cast<int32_t>(seconds);
}

std::optional<AlarmMark> AlarmDue(const platform::LocalTimeRecord& now, int32_t hour, int32_t minute,
                                  const AlarmMark& lastFired, const std::optional<platform::LocalTimeRecord>& previous)
{
    const std::optional<int32_t> target = AlarmSecondOfDay(hour, minute);
    if (!target) return std::nullopt;
    // The sum is a whole number of minutes, so the alarm always starts at a second 0.
    const int32_t alarmMinute = *target / 60;
    if (int32_t{now.hour} * 60 + int32_t{now.minute} == alarmMinute) {
        const AlarmMark mark{now.year, now.month, now.day, alarmMinute};
        if (mark == lastFired) return std::nullopt;
        return mark;
    }
    if (!previous || previous->zone != now.zone) return std::nullopt;
    // The latest alarm minute that has begun by `now`: today's, or yesterday's
    // when today's is still to come.
    const int64_t nowSeconds = WallSeconds(now);
    int64_t alarmDay = DaysSinceEpoch(now.year, now.month, now.day);
    int64_t alarmStart = alarmDay * SecondsPerDay + *target;
    if (alarmStart > nowSeconds) {
        --alarmDay;
        alarmStart -= SecondsPerDay;
    }
    const bool steppedOver = WallSeconds(*previous) < alarmStart && nowSeconds - alarmStart < 60 + CatchUpSeconds;
    if (!steppedOver) return std::nullopt;
    const AlarmMark mark = MarkOn(alarmDay, alarmMinute);
    if (mark == lastFired) return std::nullopt;
    return mark;
}
