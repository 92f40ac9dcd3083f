/*
 * Gives the local time from a replaceable source, or from the system clock while none is set.
 * GetLocalTime looks the source up on each call, so SetLocalTimeSource takes effect at the next
 * reading, and an empty source brings the system clock back.
 */
#include "LocalTime.h"

#include <chrono>
#include <ctime>

namespace platform {

namespace {

LocalTimeSource& Source()
{
    static LocalTimeSource source;
    return source;
}

LocalTimeRecord SystemLocalTime()
{
    // One reading feeds both the seconds and the milliseconds, so they belong to the same instant.
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm parts{};
#ifdef _WIN32
    localtime_s(&parts, &seconds);
#else
    localtime_r(&seconds, &parts);
#endif
    LocalTimeRecord record;
    record.year = static_cast<uint16_t>(parts.tm_year + 1900);
    record.month = static_cast<uint16_t>(parts.tm_mon + 1);
    record.dayOfWeek = static_cast<uint16_t>(parts.tm_wday);
    record.day = static_cast<uint16_t>(parts.tm_mday);
    record.hour = static_cast<uint16_t>(parts.tm_hour);
    record.minute = static_cast<uint16_t>(parts.tm_min);
    // A leap second shows as 60 in some C libraries; the clock has no such mark.
    record.second = static_cast<uint16_t>(parts.tm_sec > 59 ? 59 : parts.tm_sec);
    // The remainder keeps its sign: before 1970 it can be -250, which becomes 0 here.
    record.milliseconds = static_cast<uint16_t>(millis < 0 ? 0 : millis);
    return record;
}

}  // namespace

LocalTimeRecord GetLocalTime()
{
    const LocalTimeSource& source = Source();
    return source ? source() : SystemLocalTime();
}

void SetLocalTimeSource(LocalTimeSource source) { Source() = std::move(source); }

LocalTimeRecord TimeOfDay(uint16_t hour, uint16_t minute, uint16_t second, uint16_t milliseconds)
{
    LocalTimeRecord record;
    record.year = 2026;
    record.month = 1;
    record.day = 1;
    // 1 January 2026 is a Thursday: 4, counting from Sunday as 0 like tm_wday.
    record.dayOfWeek = 4;
    record.hour = hour;
    record.minute = minute;
    record.second = second;
    record.milliseconds = milliseconds;
    return record;
}

}  // namespace platform
