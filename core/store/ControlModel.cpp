/*
 * Moves settings between a record and the dialog's controls, and answers the dialog's questions
 * about hints, groups and enabling. ControlsOf turns a record into ticks and texts; RecordOf goes
 * the other way and yields either a whole new record or the first text it refused. ControlModel
 * holds the record between the two: Ok replaces it and marks it confirmed only after RecordOf
 * succeeds, and Confirmed hands it out only while that mark is set. The remaining functions keep
 * no changing state and work from the control they are given.
 */
#include "core/store/ControlModel.h"

#include <algorithm>

#include "core/system/Errors.h"
#include "core/text/IntText.h"
#include "core/text/Translation.h"

namespace settings {

// Must stay the mirror of RecordOf: a field copied here but not stored there would show in the
// dialog and lose the user's edit on OK.
ControlValues ControlsOf(const TConfig& record)
{
    ControlValues controls;
    controls.SecondHandCheck = record.SecondHand;
    controls.TicksCheck = record.Ticks;
    controls.ChosenColor = record.HeadColor;
    controls.AutoModeCheck = record.AutoMode;
    controls.EyeCheck = record.MoveEyes;
    controls.SmoothMoveCheck = record.SmoothMove;
    controls.IntervalEdit = platform::IntToStr(record.Interval);
    controls.AlarmCheck = record.AlarmOn;
    controls.AlarmHourEdit = platform::IntToStr(record.AlarmHour);
    controls.AlarmMinuteEdit = platform::IntToStr(record.AlarmMinute);
    controls.WaveNameEdit = record.WaveName;
    controls.AlarmMesEdit = record.AlarmMes;
    return controls;
}

// Only builds values to show; no record changes until these controls go through Ok.
ControlValues DefaultControls() { return ControlsOf(DefaultConfig()); }

// Rethrowing is the way to read an exception_ptr, so Error must hold an exception derived from
// std::exception; one of another type would leave this function.
std::string RefusedText::Message() const
{
    try {
        std::rethrow_exception(Error);
    } catch (const std::exception& error) {
        return error.what();
    }
}

namespace {

// The number in an edit, or the refusal that focuses it.
std::optional<RefusedText> Convert(Control control, const std::string& text, int32_t& number)
{
    // Only a failed conversion becomes a refusal; any other exception passes on to the caller.
    // After a refusal, number is not to be used.
    try {
        number = platform::StrToInt(text);
        return std::nullopt;
    } catch (const platform::ConversionError&) {
        // current_exception has to be taken inside the handler, where it refers to the error just
        // caught and keeps it alive for the later report.
        return RefusedText{control, std::current_exception()};
    }
}

}  // namespace

PushOutcome RecordOf(const ControlValues& controls, const TConfig& record)
{
    int32_t interval = 0;
    int32_t hour = 0;
    int32_t minute = 0;
    // Each refusal returns at once, so with bad text in both the interval and the hour only the
    // interval is reported.
    if (auto refused = Convert(Control::IntervalEdit, controls.IntervalEdit, interval)) return {std::nullopt, refused};
    // The clock's timer takes no negative interval: refused here, where the
    // user can mend it, rather than after the dialog has closed.
    if (interval < 0) {
        // The error is built but not thrown, since it travels in the same form as a conversion
        // error. An interval of "-5" converts well, then is refused here with -5 in the message;
        // "0" passes.
        const platform::RangeError error(
            platform::Format(platform::Tr("TControlForm", "更新間隔 %1 は 0 から 2147483647 の範囲にありません"), platform::IntToStr(interval)));
        return {std::nullopt, RefusedText{Control::IntervalEdit, std::make_exception_ptr(error)}};
    }
    // Hour and minute are only converted, with no range check: "25" goes into the record as 25.
    if (auto refused = Convert(Control::AlarmHourEdit, controls.AlarmHourEdit, hour)) return {std::nullopt, refused};
    if (auto refused = Convert(Control::AlarmMinuteEdit, controls.AlarmMinuteEdit, minute)) return {std::nullopt, refused};

    // Starting from the given record lets any field not assigned below keep its value.
    TConfig pushed = record;
    pushed.SecondHand = controls.SecondHandCheck;
    pushed.Ticks = controls.TicksCheck;
    pushed.HeadColor = controls.ChosenColor;
    pushed.AutoMode = controls.AutoModeCheck;
    pushed.MoveEyes = controls.EyeCheck;
    pushed.SmoothMove = controls.SmoothMoveCheck;
    pushed.Interval = interval;
    pushed.AlarmOn = controls.AlarmCheck;
    pushed.AlarmHour = hour;
    pushed.AlarmMinute = minute;
    pushed.WaveName = controls.WaveNameEdit;
    pushed.AlarmMes = controls.AlarmMesEdit;
    return {pushed, std::nullopt};
}

bool OpensWaveOnShow(const TConfig& record, bool waveOpen) { return !record.WaveName.empty() && !waveOpen; }

// The qualified name is needed: inside the class, the plain name finds this one-argument member
// and hides the free function.
bool ControlModel::OpensWaveOnShow(bool waveOpen) const { return settings::OpensWaveOnShow(record_, waveOpen); }

std::optional<RefusedText> ControlModel::Ok(const ControlValues& controls)
{
    PushOutcome outcome = RecordOf(controls, record_);
    // Leaves before record_ is touched, so the dialog can go on with the record it had.
    if (outcome.Refused) return outcome.Refused;
    // Record is sure to hold a value here, because RecordOf fills exactly one of its two results.
    record_ = std::move(*outcome.Record);
    confirmed_ = true;
    return std::nullopt;
}

std::optional<TConfig> ControlModel::Confirmed() const
{
    // The flag, not a comparison of records, decides: OK without any edit still yields a record.
    if (!confirmed_) return std::nullopt;
    return record_;
}

std::string HintOf(Control control)
{
    // Each text keeps the dialog's context, so that one translation serves
    // every face.
    switch (control) {
    // The switch has no default and names every control, so a compiler that checks enum switches
    // can point out a new control without a hint.
    case Control::SecondHandCheck: return platform::Tr("TControlForm", "秒針の表示／非表示を切り替えます。");
    case Control::TicksCheck: return platform::Tr("TControlForm", "12時から3時間毎の位置に目盛りを付けます。");
    case Control::ColorButton: return platform::Tr("TControlForm", "頭の色を変えます。");
    case Control::EyeCheck: return platform::Tr("TControlForm", "マウスカーソルにあわせて目玉を動かします(未サポート)");
    case Control::SmoothMoveCheck: return platform::Tr("TControlForm", "長針と短針を毎秒毎／1分毎に動かします。");
    case Control::IntervalLabel:
    case Control::IntervalEdit: return platform::Tr("TControlForm", "小さくすると更新間隔が短く、大きくすると長くなります。");
    case Control::AutoModeCheck: return platform::Tr("TControlForm", "サイズ変更の後、自動的に移動モードに復帰するようにします。");
    case Control::AlarmGroup: return platform::Tr("TControlForm", "アラームを設定できます。");
    case Control::AlarmCheck: return platform::Tr("TControlForm", "アラームを鳴らす／鳴らさないを切り替えます。");
    case Control::AlarmLabel:
    case Control::HourLabel:
    case Control::MinuteLabel:
    case Control::AlarmHourEdit:
    case Control::AlarmMinuteEdit: return platform::Tr("TControlForm", "アラーム時刻を24時間制で設定して下さい。");
    case Control::AlarmWaveLabel:
    case Control::WaveNameEdit: return platform::Tr("TControlForm", "Waveファイルを鳴らしたいときは、ここに設定して下さい。");
    case Control::FileFindButton: return platform::Tr("TControlForm", "ファイル一覧からWaveファイルを選択します。");
    case Control::TestPlayLabel: return platform::Tr("TControlForm", "設定したWaveファイルをテスト演奏します。");
    case Control::AlarmMesLabel:
    case Control::AlarmMesEdit: return platform::Tr("TControlForm", "表示したいメッセージがあれば、設定して下さい。");
    case Control::OKButton: return platform::Tr("TControlForm", "設定を変更して、ウィンドウを閉じます（ここで変更が反映されます）。");
    case Control::CancelButton: return platform::Tr("TControlForm", "設定の変更をキャンセルして、このウィンドウを閉じます。");
    case Control::DefaultButton: return platform::Tr("TControlForm", "初期設定の通りに戻します。");
    case Control::LooksGroup:
    case Control::MovementGroup:
    case Control::WavePlayer:
    case Control::StatusBar: return {};
    }
    return {};
}

// HintOver relies on this grouping for disabled controls, so a control put in the wrong group
// shows the wrong hint.
std::optional<Control> GroupOf(Control control)
{
    switch (control) {
    case Control::SecondHandCheck:
    case Control::TicksCheck:
    case Control::ColorButton: return Control::LooksGroup;
    case Control::EyeCheck:
    case Control::SmoothMoveCheck:
    case Control::AutoModeCheck:
    case Control::IntervalEdit:
    case Control::IntervalLabel: return Control::MovementGroup;
    case Control::AlarmCheck:
    case Control::AlarmLabel:
    case Control::AlarmHourEdit:
    case Control::HourLabel:
    case Control::AlarmMinuteEdit:
    case Control::MinuteLabel:
    case Control::AlarmWaveLabel:
    case Control::WaveNameEdit:
    case Control::FileFindButton:
    case Control::TestPlayLabel:
    case Control::WavePlayer:
    case Control::AlarmMesLabel:
    case Control::AlarmMesEdit: return Control::AlarmGroup;
    case Control::LooksGroup:
    case Control::MovementGroup:
    case Control::AlarmGroup:
    case Control::DefaultButton:
    case Control::OKButton:
    case Control::CancelButton:
    case Control::StatusBar: return std::nullopt;
    }
    return std::nullopt;
}

std::string HintOver(Control control, bool enabled)
{
    // A disabled WaveNameEdit gives the alarm group's text, while a disabled EyeCheck gives an
    // empty one, as its movement group has no hint.
    if (enabled) return HintOf(control);
    // A disabled control takes no pointer: the group around it answers,
    // and the group is always enabled.
    if (const std::optional<Control> group = GroupOf(control)) return HintOf(*group);
    return {};
}

const std::vector<Control>& AlarmControls()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. It holds the alarm group's members except AlarmCheck, which would otherwise switch
    // itself off for good.
    static const std::vector<Control> controls = {
        Control::AlarmLabel,     Control::AlarmHourEdit, Control::HourLabel,     Control::AlarmMinuteEdit,
        Control::MinuteLabel,    Control::AlarmWaveLabel, Control::WaveNameEdit, Control::FileFindButton,
        Control::TestPlayLabel,  Control::WavePlayer,    Control::AlarmMesLabel, Control::AlarmMesEdit,
    };
    return controls;
}

bool FollowsAlarmCheck(Control control)
{
    const std::vector<Control>& controls = AlarmControls();
    return std::find(controls.begin(), controls.end(), control) != controls.end();
}

// Separate from the alarm rule: FollowsAlarmCheck is false for EyeCheck, so its being disabled has
// to be asked here.
bool EverEnabled(Control control) { return control != Control::EyeCheck; }

std::vector<FileFilter> WaveFileFilters()
{
    // Built anew on each call, so the captions are looked up again each time; the patterns are
    // never translated.
    return {
        {platform::Tr("TControlForm", "Waveファイル(*.wav)"), "*.wav"},
        {platform::Tr("TControlForm", "全てのファイル (*)"), "*"},
    };
}

}  // namespace settings
