#include "Alarm.h"

#include "Vobi.h"
#include "platform/MessageDialogs.h"
#include "platform/WaveDevice.h"

namespace {

constexpr int64_t SecondsPerDay = 24 * 60 * 60;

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
                                  const AlarmMark& lastFired)
{
    const std::optional<int32_t> target = AlarmSecondOfDay(hour, minute);
    if (!target) return std::nullopt;
    // The sum is a whole number of minutes, so the alarm always starts at a second 0.
    const int32_t alarmMinute = *target / 60;
    if (int32_t{now.hour} * 60 + int32_t{now.minute} != alarmMinute) return std::nullopt;
    const AlarmMark mark{now.year, now.month, now.day, alarmMinute};
    if (mark == lastFired) return std::nullopt;
    return mark;
}

void TVobiForm::Alarm()
{
    const std::optional<AlarmMark> due = AlarmDue(NowTime, Config.AlarmHour, Config.AlarmMinute, lastAlarm_);
    if (!due) return;
    // Marked first: whatever follows, this minute has had its alarm.
    lastAlarm_ = *due;
    if (WaveOpened) platform::TheWaveDevice().Play();  // returns at once; the wave plays on by itself
    // The box opens once this tick has returned, so the clock keeps ticking
    // while it is open.
    if (!Config.AlarmMes.empty()) platform::ShowMessageLater(platform::MessageKind::Custom, Config.AlarmMes);
}
