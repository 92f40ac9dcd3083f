// The window's part of the alarm: the wave and the message when the rule
// (AlarmRule.h) says the alarm is due.
#include "Vobi.h"
#include "core/system/Errors.h"
#include "core/system/MessageDialogs.h"
#include "core/text/Translation.h"
#include "platform/WaveDevice.h"

void TVobiForm::Alarm()
{
    const std::optional<AlarmMark> due =
        AlarmDue(NowTime, Config.AlarmHour, Config.AlarmMinute, lastAlarm_, previousRedraw_);
    if (!due) return;
    // Marked first: whatever follows, this minute has had its alarm.
    lastAlarm_ = *due;
    // The box opens once this tick has returned, so the clock keeps ticking
    // while it is open. When the sound cannot be heard, the box that says why
    // holds the message too.
    const std::string message = Config.AlarmMes;
    if (StartAlarmWave(message) && !message.empty()) platform::ShowMessageLater(platform::MessageKind::Custom, message);
}

namespace {

// The alarm's box when its sound cannot be heard: the message, then why, in
// the wave device's words (text, code, file). An alarm is never silent
// without a word, so the box opens also when there is no message.
void ReportSilentAlarm(const std::string& message)
{
    const platform::WaveDevice& device = platform::TheWaveDevice();
    std::string text = message.empty() ? std::string() : message + "\r\n\r\n";
    text += platform::Tr("Alarm", "アラームの音を鳴らせません。");
    text += "\r\n" + device.ErrorReport(device.FileName());
    platform::ShowMessageLater(platform::MessageKind::Custom, text);
}

}  // namespace

bool TVobiForm::StartAlarmWave(const std::string& message)
{
    platform::WaveDevice& device = platform::TheWaveDevice();
    // The alarm's wave is the stored one. It is opened here when no dialog has
    // opened it in this run (after a restart), or when the one open is another.
    const bool stale = !Config.WaveName.empty() && (!device.IsOpen() || device.FileName() != Config.WaveName);
    if (stale) {
        try {
            device.Open(Config.WaveName);
        } catch (const platform::DeviceError&) {
            ReportSilentAlarm(message);
            return false;
        }
    }
    if (!device.IsOpen()) return true;
    // Returns at once; the wave plays on by itself. A failure, now or while
    // it plays, reaches the same box.
    device.Play([message] { ReportSilentAlarm(message); });
    return device.ErrorCode() == platform::wave_error::None;
}
