#pragma once
// The local date and time, sampled from a replaceable source so that tests
// can pin the clock to any moment. The system's source follows a change of
// the time zone while the program runs (a laptop that crosses zones, the
// desktop's automatic zone setting): of the system's zone file, of TZ, and of
// the zone file TZ names.

#include <cstdint>
#include <functional>

namespace platform {

// Every field of the time a 16-bit unsigned number; hour 0-23, dayOfWeek 0 = Sunday.
struct LocalTimeRecord {
    uint16_t year = 0;
    uint16_t month = 0;
    uint16_t dayOfWeek = 0;
    uint16_t day = 0;
    uint16_t hour = 0;
    uint16_t minute = 0;
    uint16_t second = 0;
    uint16_t milliseconds = 0;
    // The time zone the record was read in, as a number that changes each
    // time the system's zone is seen to change while the program runs: a jump
    // between two records of different zones is the zone's, not the clock's.
    uint32_t zone = 0;
};

LocalTimeRecord GetLocalTime();

using LocalTimeSource = std::function<LocalTimeRecord()>;

// Replaces the clock source; an empty function restores the system clock.
void SetLocalTimeSource(LocalTimeSource source);

// A record holding only a time of day, for tests and tools.
LocalTimeRecord TimeOfDay(uint16_t hour, uint16_t minute, uint16_t second, uint16_t milliseconds = 0);

}  // namespace platform
