#pragma once
// The daily alarm's rule: when a redraw of the clock sets the alarm off. Part
// of the core, without Qt, so that it is checked without a display and on
// every system; the window's Alarm (Alarm.cpp) plays the wave and shows the
// message.

#include <cstdint>
#include <optional>

#include "core/system/LocalTime.h"

// The alarm minute that fired last, and on which date. An alarm fires once per
// date and alarm minute: ticks later in that minute, a tick while its message
// is still open, or a clock set back into the minute do not fire it again;
// the next day does, and so does a later minute chosen the same day.
struct AlarmMark {
    uint16_t year = 0;
    uint16_t month = 0;
    uint16_t day = 0;
    int32_t minuteOfDay = -1;  // -1: the alarm has not fired in this run

    bool operator==(const AlarmMark&) const = default;
};

// The alarm's time as seconds since midnight. Only the sum counts, so hour 7
// with minute 75 is 08:15:00 and hour -1 with minute 510 is 07:30:00. Empty
// when the sum names no time of day: negative, or a whole day or more. Any
// stored values may come in; the sum never overflows.
std::optional<int32_t> AlarmSecondOfDay(int32_t hour, int32_t minute);

// Whether a redraw at `now` sets the alarm off, and if so the mark to keep;
// empty when nothing is due. It is due when the alarm minute has not fired on
// its date yet and either
// - `now` lies within the alarm minute (at its second 0 or any later second,
//   so a tick that missed second 0 still counts), or
// - the time of day stepped over the alarm minute: the redraw before,
//   `previous`, came before the minute and `now` is past it by less than an
//   hour. This is the minute that does not exist when the clocks spring
//   forward, or a clock set forward, or a suspended machine waking up; a
//   machine that slept for hours does not ring for the morning it missed.
//   A jump made by a change of the time zone (the two redraws read in
//   different zones) is no such step: the alarm keeps to the clock of the
//   new zone and rings when that clock reaches its minute, on this day or,
//   when the jump went past it, on the next.
// The minutes repeated when the clocks fall back carry the same date and
// minute, so the alarm rings once on that day too; so do the minutes a zone
// change sets the clock back over.
std::optional<AlarmMark> AlarmDue(const platform::LocalTimeRecord& now, int32_t hour, int32_t minute,
                                  const AlarmMark& lastFired,
                                  const std::optional<platform::LocalTimeRecord>& previous = std::nullopt);
