#pragma once
// The configuration record and its registry store.

#include <cstdint>
#include <string>

namespace platform {
using Color = uint32_t;  // 0x00BBGGRR
}

using TColor = platform::Color;

// Every user setting of the clock apart from the window's place and size.
struct TConfig {
    bool SecondHand = false;
    bool Ticks = false;
    TColor HeadColor = 0;
    bool AutoMode = false;
    bool MoveEyes = false;
    bool SmoothMove = false;
    int32_t Interval = 0;
    bool AlarmOn = false;
    int32_t AlarmHour = 0;
    int32_t AlarmMinute = 0;
    std::string WaveName;
    std::string AlarmMes;

    bool operator==(const TConfig&) const = default;
};

// The program-wide record; all zero (black head, no second hand, interval 0)
// until the store loads it.
extern TConfig Config;
