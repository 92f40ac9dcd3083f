// The window's part of the alarm: the wave and the message when the rule
// (AlarmRule.h) says the alarm is due.
#include "Vobi.h"
#include "platform/Errors.h"
#include "platform/MessageDialogs.h"
#include "platform/WaveDevice.h"

void TVobiForm::Alarm()
{
    const std::optional<AlarmMark> due =
        AlarmDue(NowTime, Config.AlarmHour, Config.AlarmMinute, lastAlarm_, previousRedraw_);
    if (!due) return;
    // Marked first: whatever follows, this minute has had its alarm.
    lastAlarm_ = *due;
    const std::optional<std::string> waveError = StartAlarmWave();
    // The boxes open once this tick has returned, so the clock keeps ticking
    // while they are open; a wave that failed is reported before the message.
    const std::string message = Config.AlarmMes;
    if (waveError) {
        platform::ShowMessageLater(platform::MessageKind::Error, *waveError, [message] {
            if (!message.empty()) platform::ShowMessage(platform::MessageKind::Custom, message);
        });
    } else if (!message.empty()) {
        platform::ShowMessageLater(platform::MessageKind::Custom, message);
    }
}

std::optional<std::string> TVobiForm::StartAlarmWave()
{
    platform::WaveDevice& device = platform::TheWaveDevice();
    // The alarm's wave is the stored one. It is opened here when no dialog has
    // opened it in this run (after a restart), or when the one open is another.
    const bool stale = !Config.WaveName.empty() && (!device.IsOpen() || device.FileName() != Config.WaveName);
    if (stale) {
        try {
            device.Open(Config.WaveName);
        } catch (const platform::DeviceError&) {
            return device.ErrorReport(Config.WaveName);
        }
    }
    if (device.IsOpen()) device.Play();  // returns at once; the wave plays on by itself
    return std::nullopt;
}
