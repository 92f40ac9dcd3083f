#pragma once
// The daily alarm's rule: when a redraw of the clock sets the alarm off. Kept
// apart from the window so that it can be checked without a display; the
// window's Alarm (Alarm.cpp) plays the wave and shows the message.

#include <cstdint>
#include <optional>

#include "platform/LocalTime.h"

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

// Whether a redraw at `now` sets the alarm off: `now` lies within the alarm
// minute (at its second 0 or any later second, so a tick that missed second 0
// still counts) and that minute has not fired on this date. Returns the mark
// to keep once it has fired; empty when nothing is due.
std::optional<AlarmMark> AlarmDue(const platform::LocalTimeRecord& now, int32_t hour, int32_t minute,
                                  const AlarmMark& lastFired);
