/*
 * Drives the settings model with plain values and no window. A stored record becomes the states
 * and texts of the controls, a test edits those, and Ok turns them back into a record or returns a
 * refusal that names the control to focus and carries the message. The model keeps its old record
 * until Ok succeeds; Confirmed is empty before that and after a refusal or Cancel. Free functions
 * answer for single controls: their hint, their group, and whether they follow the alarm check
 * box. Most expectations are the Japanese source texts, so they hold while no translator is
 * installed; the last test installs one and takes it out again.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "core/store/ControlModel.h"
#include "core/system/Errors.h"
#include "core/text/Translation.h"

using settings::Control;
using settings::ControlModel;
using settings::ControlValues;

namespace {

// A record in which every field differs from the defaults and from zero.
TConfig Unusual()
{
    // A conversion that forgets a field leaves it at its default, and a comparison with this
    // record then fails. That works only while no value here equals the one in DefaultConfig, so a
    // field added to TConfig needs an unusual value here too.
    TConfig record;
    // This switch and AutoMode are on by default, so false is their unusual value; the other
    // switches are off by default and are set to true.
    record.SecondHand = false;
    record.Ticks = true;
    // Three different bytes, with blue the highest of them (the default blue is 0x00FF0000), so
    // exchanged channels would not compare equal.
    record.HeadColor = 0x0012AB34;
    record.AutoMode = false;
    record.MoveEyes = true;
    record.SmoothMove = true;
    record.Interval = 250;
    record.AlarmOn = true;
    record.AlarmHour = 99;  // outside the box's range: shown and kept as it is
    record.AlarmMinute = -7;
    record.WaveName = "/home/ich/ring.wav";
    // The blanks at both ends show that the text is carried over untrimmed.
    record.AlarmMes = "  Aufstehen!  ";
    return record;
}

}  // namespace

TEST(ControlModel, RecordToControlsAndBack)
{
    // The way out is checked control by control against literals, so an error made in both
    // directions cannot cancel itself out. Numbers become decimal text: 250 gives "250", and the
    // minute -7 gives "-7".
    const TConfig record = Unusual();
    const ControlValues controls = settings::ControlsOf(record);
    EXPECT_FALSE(controls.SecondHandCheck);
    EXPECT_TRUE(controls.TicksCheck);
    EXPECT_EQ(controls.ChosenColor, 0x0012AB34u);
    EXPECT_FALSE(controls.AutoModeCheck);
    EXPECT_TRUE(controls.EyeCheck);
    EXPECT_TRUE(controls.SmoothMoveCheck);
    EXPECT_EQ(controls.IntervalEdit, "250");
    EXPECT_TRUE(controls.AlarmCheck);
    EXPECT_EQ(controls.AlarmHourEdit, "99");
    EXPECT_EQ(controls.AlarmMinuteEdit, "-7");
    EXPECT_EQ(controls.WaveNameEdit, "/home/ich/ring.wav");
    EXPECT_EQ(controls.AlarmMesEdit, "  Aufstehen!  ");

    // Back over any record: every field comes from the controls.
    const settings::PushOutcome back = settings::RecordOf(controls, DefaultConfig());
    // Stops the test here when there is no record, because the last check dereferences it.
    ASSERT_TRUE(back.Record);
    EXPECT_FALSE(back.Refused);
    // The base handed to RecordOf was the default record, which differs from this one in each
    // field. A field taken from the base instead of the controls would therefore show up here.
    EXPECT_EQ(*back.Record, record);
}

// Each field on its own: a control changed from the defaults gives its field
// and leaves every other at its default, or is refused with its control and
// message and stores nothing.
TEST(ControlModel, EachControlToItsField)
{
    using Edit = std::function<void(ControlValues&)>;
    using Expect = std::function<void(TConfig&)>;
    // What a refused row expects. The message is compared as a whole, including the quoted text as
    // it was typed.
    struct Refusal {
        Control focus;
        std::string message;
        bool range;  // the range error, not the conversion error
    };
    // Rows with a refusal leave `stored` an empty std::function, which throws when called, so the
    // loop must look at `refused` first. In the interval rows leading blanks, a plus sign and hex
    // after $ are read: "$3E8" is 3 x 256 + 14 x 16 + 8 = 1000. A trailing blank is refused. Zero
    // and 2147483647 are both accepted, while -5 converts but falls to the range check.
    const struct {
        const char* name;
        // Applied to fresh default controls, so a row differs from the defaults in one control.
        Edit edit;
        Expect stored;                  // applied to the defaults: the record OK gives
        std::optional<Refusal> refused; // or the refusal
    } cases[] = {
        {"second hand", [](ControlValues& c) { c.SecondHandCheck = false; }, [](TConfig& r) { r.SecondHand = false; }, {}},
        {"ticks", [](ControlValues& c) { c.TicksCheck = true; }, [](TConfig& r) { r.Ticks = true; }, {}},
        {"colour", [](ControlValues& c) { c.ChosenColor = 0x0000FF00; }, [](TConfig& r) { r.HeadColor = 0x0000FF00; }, {}},
        {"auto mode", [](ControlValues& c) { c.AutoModeCheck = false; }, [](TConfig& r) { r.AutoMode = false; }, {}},
        {"eyes", [](ControlValues& c) { c.EyeCheck = true; }, [](TConfig& r) { r.MoveEyes = true; }, {}},
        {"smooth", [](ControlValues& c) { c.SmoothMoveCheck = true; }, [](TConfig& r) { r.SmoothMove = true; }, {}},
        {"interval blanks", [](ControlValues& c) { c.IntervalEdit = "  250"; }, [](TConfig& r) { r.Interval = 250; }, {}},
        {"interval plus", [](ControlValues& c) { c.IntervalEdit = "+250"; }, [](TConfig& r) { r.Interval = 250; }, {}},
        {"interval hex", [](ControlValues& c) { c.IntervalEdit = "$3E8"; }, [](TConfig& r) { r.Interval = 1000; }, {}},
        {"interval zero", [](ControlValues& c) { c.IntervalEdit = "0"; }, [](TConfig& r) { r.Interval = 0; }, {}},
        {"interval largest", [](ControlValues& c) { c.IntervalEdit = "2147483647"; }, [](TConfig& r) { r.Interval = 2147483647; }, {}},
        {"interval hex blank", [](ControlValues& c) { c.IntervalEdit = "$3E8 "; }, {},
         Refusal{Control::IntervalEdit, "'$3E8 ' は整数ではありません", false}},
        {"interval fraction", [](ControlValues& c) { c.IntervalEdit = "1.5"; }, {},
         Refusal{Control::IntervalEdit, "'1.5' は整数ではありません", false}},
        {"interval empty", [](ControlValues& c) { c.IntervalEdit = ""; }, {}, Refusal{Control::IntervalEdit, "'' は整数ではありません", false}},
        {"interval letters", [](ControlValues& c) { c.IntervalEdit = "abc"; }, {},
         Refusal{Control::IntervalEdit, "'abc' は整数ではありません", false}},
        {"interval negative", [](ControlValues& c) { c.IntervalEdit = "-5"; }, {},
         Refusal{Control::IntervalEdit, "更新間隔 -5 は 0 から 2147483647 の範囲にありません", true}},
        {"alarm on", [](ControlValues& c) { c.AlarmCheck = true; }, [](TConfig& r) { r.AlarmOn = true; }, {}},
        {"hour in range", [](ControlValues& c) { c.AlarmHourEdit = "23"; }, [](TConfig& r) { r.AlarmHour = 23; }, {}},
        {"hour beyond the box", [](ControlValues& c) { c.AlarmHourEdit = "99"; }, [](TConfig& r) { r.AlarmHour = 99; }, {}},
        {"hour sign only", [](ControlValues& c) { c.AlarmHourEdit = "+"; }, {}, Refusal{Control::AlarmHourEdit, "'+' は整数ではありません", false}},
        {"hour fraction", [](ControlValues& c) { c.AlarmHourEdit = "1.5"; }, {},
         Refusal{Control::AlarmHourEdit, "'1.5' は整数ではありません", false}},
        {"minute", [](ControlValues& c) { c.AlarmMinuteEdit = "59"; }, [](TConfig& r) { r.AlarmMinute = 59; }, {}},
        {"minute sign only", [](ControlValues& c) { c.AlarmMinuteEdit = "-"; }, {},
         Refusal{Control::AlarmMinuteEdit, "'-' は整数ではありません", false}},
        {"minute fraction", [](ControlValues& c) { c.AlarmMinuteEdit = "0.5"; }, {},
         Refusal{Control::AlarmMinuteEdit, "'0.5' は整数ではありません", false}},
        {"wave name untrimmed", [](ControlValues& c) { c.WaveNameEdit = " a b.wav "; }, [](TConfig& r) { r.WaveName = " a b.wav "; }, {}},
        {"message untrimmed", [](ControlValues& c) { c.AlarmMesEdit = " 起きて "; }, [](TConfig& r) { r.AlarmMes = " 起きて "; }, {}},
    };
    // Each row gets its own controls and its own model, so nothing stored by one row reaches the
    // next.
    for (const auto& c : cases) {
        ControlValues controls = settings::DefaultControls();
        c.edit(controls);
        ControlModel model(DefaultConfig());
        // An empty result means the texts were accepted; a value means OK was refused.
        const std::optional<settings::RefusedText> refused = model.Ok(controls);
        if (c.refused) {
            ASSERT_TRUE(refused) << c.name;
            EXPECT_EQ(refused->Focus, c.refused->focus) << c.name;
            EXPECT_EQ(refused->Message(), c.refused->message) << c.name;
            // The refusal holds the failure as an exception pointer. Rethrowing it shows its type,
            // which separates a number out of range from a text that is no number.
            if (c.refused->range) EXPECT_THROW(std::rethrow_exception(refused->Error), platform::RangeError) << c.name;
            else EXPECT_THROW(std::rethrow_exception(refused->Error), platform::ConversionError) << c.name;
            // After a refusal the model still holds the record it was opened with, and nothing
            // counts as confirmed.
            EXPECT_EQ(model.Record(), DefaultConfig()) << c.name;
            EXPECT_FALSE(model.Confirmed()) << c.name;
        } else {
            // The streamed message is evaluated only when the assertion fails, which is when
            // `refused` holds a value, so the dereference is valid.
            ASSERT_FALSE(refused) << c.name << ": " << refused->Message();
            TConfig expected = DefaultConfig();
            c.stored(expected);
            // The whole record is compared, so a control that also changed a neighbouring field
            // would fail its row.
            EXPECT_EQ(model.Record(), expected) << c.name;
            ASSERT_TRUE(model.Confirmed()) << c.name;
            // Record and Confirmed must agree after OK: the model takes over the new record and
            // also hands it out as confirmed.
            EXPECT_EQ(*model.Confirmed(), expected) << c.name;
        }
    }
}

// The interval is checked before the alarm time, the hour before the minute:
// the first refused text is the one focused, and nothing at all is stored,
// not even the check boxes that come before it.
TEST(ControlModel, FirstRefusedTextWinsAndNothingIsStored)
{
    // From the second row on, the hour and minute stay wrong until their turn comes. The row with
    // "-1" shows that the interval's range is checked before the hour is converted at all:
    // otherwise the hour's "x" would be reported first.
    const struct {
        const char* interval;
        const char* hour;
        const char* minute;
        Control focus;
    } cases[] = {
        {"x", "x", "x", Control::IntervalEdit},
        {"-1", "x", "x", Control::IntervalEdit},
        {"1000", "x", "x", Control::AlarmHourEdit},
        {"1000", "7", "x", Control::AlarmMinuteEdit},
    };
    for (const auto& c : cases) {
        ControlValues controls = settings::ControlsOf(Unusual());
        // The record has this switch off. Were the check boxes stored before the texts are
        // examined, the comparison with Unusual() after the refusal would see it on.
        controls.SecondHandCheck = true;
        controls.IntervalEdit = c.interval;
        controls.AlarmHourEdit = c.hour;
        controls.AlarmMinuteEdit = c.minute;
        ControlModel model(Unusual());
        const auto refused = model.Ok(controls);
        ASSERT_TRUE(refused) << c.interval << " " << c.hour << " " << c.minute;
        EXPECT_EQ(refused->Focus, c.focus);
        EXPECT_EQ(model.Record(), Unusual());
        // The user mends the text, and OK goes through.
        controls.IntervalEdit = controls.AlarmHourEdit = controls.AlarmMinuteEdit = "5";
        // The same model takes a second OK, so a refusal leaves it usable. "5" is a valid number
        // for the interval, the hour and the minute alike.
        EXPECT_FALSE(model.Ok(controls));
        // The switch set before the refused attempt arrives now, from the controls and not from
        // the old record.
        EXPECT_TRUE(model.Confirmed()->SecondHand);
    }
}

TEST(ControlModel, DefaultsAreTheFirstRunsRecord)
{
    // These literals pin the defaults themselves. Numbers appear as text because the edit boxes
    // hold text, so an hour of 0 is "0" and not an empty box, which would be refused.
    const ControlValues defaults = settings::DefaultControls();
    EXPECT_TRUE(defaults.SecondHandCheck);
    EXPECT_FALSE(defaults.TicksCheck);
    EXPECT_EQ(defaults.ChosenColor, 0x00FF0000u);  // blue
    EXPECT_FALSE(defaults.EyeCheck);
    EXPECT_TRUE(defaults.AutoModeCheck);
    EXPECT_FALSE(defaults.SmoothMoveCheck);
    EXPECT_EQ(defaults.IntervalEdit, "1000");
    EXPECT_FALSE(defaults.AlarmCheck);
    EXPECT_EQ(defaults.AlarmHourEdit, "0");
    EXPECT_EQ(defaults.AlarmMinuteEdit, "0");
    EXPECT_EQ(defaults.WaveNameEdit, "");
    EXPECT_EQ(defaults.AlarmMesEdit, "");

    // Shown over another record they change nothing until OK.
    ControlModel model(Unusual());
    // DefaultControls is a free function and never touches the model, so pressing the default
    // button can still be cancelled.
    EXPECT_EQ(model.Record(), Unusual());
    ASSERT_FALSE(model.Ok(defaults));
    // The model began with a record that differs in each field, so equality means OK replaced the
    // whole of it and that the default controls and the default record agree.
    EXPECT_EQ(*model.Confirmed(), DefaultConfig());
}

TEST(ControlModel, CancelLeavesTheRecordAndConfirmsNothing)
{
    ControlModel model(Unusual());
    // The model offers the controls for the record it was opened with, by the same conversion as
    // ControlsOf.
    EXPECT_EQ(model.Controls(), settings::ControlsOf(Unusual()));
    EXPECT_FALSE(model.Confirmed());  // open: nothing confirmed yet
    model.Cancel();
    // Confirmed is what tells a cancel from an OK that changed nothing: the record looks the same
    // in both cases.
    EXPECT_FALSE(model.Confirmed());
    EXPECT_EQ(model.Record(), Unusual());
}

TEST(ControlModel, ShowingOpensTheStoredWaveOnlyWhileNoneIsOpen)
{
    // The argument says whether a wave is already open. Opening needs both a stored name and no
    // open wave; the default record has an empty name, so it opens nothing.
    TConfig named = DefaultConfig();
    named.WaveName = "ring.wav";
    EXPECT_TRUE(ControlModel(named).OpensWaveOnShow(false));
    EXPECT_FALSE(ControlModel(named).OpensWaveOnShow(true));
    EXPECT_FALSE(ControlModel(DefaultConfig()).OpensWaveOnShow(false));
    // The free function gives the same answer for a bare record, without a model.
    EXPECT_EQ(settings::OpensWaveOnShow(named, false), true);
}

TEST(ControlModel, AlarmCheckSwitchesEveryAlarmControlButItselfAndItsGroup)
{
    const std::vector<Control> expected = {
        Control::AlarmLabel,    Control::AlarmHourEdit,  Control::HourLabel,    Control::AlarmMinuteEdit,
        Control::MinuteLabel,   Control::AlarmWaveLabel, Control::WaveNameEdit, Control::FileFindButton,
        Control::TestPlayLabel, Control::WavePlayer,     Control::AlarmMesLabel, Control::AlarmMesEdit,
    };
    // Vector equality compares the order as well, so reordering the list fails here even with the
    // same controls in it.
    EXPECT_EQ(settings::AlarmControls(), expected);
    for (Control control : expected) EXPECT_TRUE(settings::FollowsAlarmCheck(control));
    // The check box must stay out of the set: if it followed itself, unticking it would disable it
    // and the alarm could not be switched on again. The group stays out too, since it holds the
    // check box.
    for (Control control : {Control::AlarmCheck, Control::AlarmGroup, Control::SecondHandCheck, Control::OKButton, Control::EyeCheck})
        EXPECT_FALSE(settings::FollowsAlarmCheck(control));
    // The eye check can never be used in the window, yet its value still passes through the
    // controls, so a stored MoveEyes survives an OK.
    EXPECT_FALSE(settings::EverEnabled(Control::EyeCheck));
    EXPECT_TRUE(settings::EverEnabled(Control::SmoothMoveCheck));
    // These limits are for the boxes; Ok does not enforce them, and an hour of "99" is stored as
    // it stands.
    EXPECT_EQ(settings::AlarmHourRange.Min, 0);
    EXPECT_EQ(settings::AlarmHourRange.Max, 23);
    EXPECT_EQ(settings::AlarmMinuteRange.Min, 0);
    EXPECT_EQ(settings::AlarmMinuteRange.Max, 59);
}

TEST(ControlModel, HintOfEachControl)
{
    // A label shares the hint of the box it describes. The last four rows have no hint, which is
    // an empty text and not an error.
    const struct {
        Control control;
        const char* hint;
    } cases[] = {
        {Control::SecondHandCheck, "秒針の表示／非表示を切り替えます。"},
        {Control::TicksCheck, "12時から3時間毎の位置に目盛りを付けます。"},
        {Control::ColorButton, "頭の色を変えます。"},
        {Control::EyeCheck, "マウスカーソルにあわせて目玉を動かします(未サポート)"},
        {Control::SmoothMoveCheck, "長針と短針を毎秒毎／1分毎に動かします。"},
        {Control::IntervalLabel, "小さくすると更新間隔が短く、大きくすると長くなります。"},
        {Control::IntervalEdit, "小さくすると更新間隔が短く、大きくすると長くなります。"},
        {Control::AutoModeCheck, "サイズ変更の後、自動的に移動モードに復帰するようにします。"},
        {Control::AlarmGroup, "アラームを設定できます。"},
        {Control::AlarmCheck, "アラームを鳴らす／鳴らさないを切り替えます。"},
        {Control::AlarmLabel, "アラーム時刻を24時間制で設定して下さい。"},
        {Control::HourLabel, "アラーム時刻を24時間制で設定して下さい。"},
        {Control::MinuteLabel, "アラーム時刻を24時間制で設定して下さい。"},
        {Control::AlarmHourEdit, "アラーム時刻を24時間制で設定して下さい。"},
        {Control::AlarmMinuteEdit, "アラーム時刻を24時間制で設定して下さい。"},
        {Control::AlarmWaveLabel, "Waveファイルを鳴らしたいときは、ここに設定して下さい。"},
        {Control::WaveNameEdit, "Waveファイルを鳴らしたいときは、ここに設定して下さい。"},
        {Control::FileFindButton, "ファイル一覧からWaveファイルを選択します。"},
        {Control::TestPlayLabel, "設定したWaveファイルをテスト演奏します。"},
        {Control::AlarmMesLabel, "表示したいメッセージがあれば、設定して下さい。"},
        {Control::AlarmMesEdit, "表示したいメッセージがあれば、設定して下さい。"},
        {Control::OKButton, "設定を変更して、ウィンドウを閉じます（ここで変更が反映されます）。"},
        {Control::CancelButton, "設定の変更をキャンセルして、このウィンドウを閉じます。"},
        {Control::DefaultButton, "初期設定の通りに戻します。"},
        {Control::LooksGroup, ""},
        {Control::MovementGroup, ""},
        {Control::WavePlayer, ""},
        {Control::StatusBar, ""},
    };
    // The control is printed as its number, which is its place in the enumeration.
    for (const auto& c : cases) EXPECT_EQ(settings::HintOf(c.control), c.hint) << static_cast<int>(c.control);
}

// A disabled control answers the pointer with its group's hint: the alarm
// group's for a switched-off alarm control, none for the eye check.
TEST(ControlModel, HintOverADisabledControlIsItsGroups)
{
    const std::string alarmGroup = "アラームを設定できます。";
    for (Control control : settings::AlarmControls()) {
        // Both answers are asked for the same control, so it is the flag alone that switches
        // between the group's hint and the control's own.
        EXPECT_EQ(settings::HintOver(control, false), alarmGroup) << static_cast<int>(control);
        EXPECT_EQ(settings::HintOver(control, true), settings::HintOf(control)) << static_cast<int>(control);
    }
    EXPECT_EQ(settings::HintOver(Control::EyeCheck, false), "");
    // HintOver goes by the flag it is given and does not consult EverEnabled, so the eye check
    // still has a hint of its own here.
    EXPECT_EQ(settings::HintOver(Control::EyeCheck, true), "マウスカーソルにあわせて目玉を動かします(未サポート)");
    EXPECT_EQ(settings::HintOver(Control::OKButton, false), "");
    EXPECT_EQ(settings::GroupOf(Control::ColorButton), Control::LooksGroup);
    EXPECT_EQ(settings::GroupOf(Control::IntervalEdit), Control::MovementGroup);
    EXPECT_EQ(settings::GroupOf(Control::AlarmCheck), Control::AlarmGroup);
    // A group belongs to no further group, so the lookup ends after one step.
    EXPECT_EQ(settings::GroupOf(Control::AlarmGroup), std::nullopt);
}

TEST(ControlModel, TextsFollowTheTranslation)
{
    // An empty answer means there is no translation, and the source text is then shown as it is.
    // The context is compared as well, so texts looked up under another name stay untranslated.
    platform::SetTranslator([](const char* context, const char* source) -> std::string {
        const std::string text = source;
        if (std::string(context) != "TControlForm") return {};
        if (text == "頭の色を変えます。") return "Changes the head's colour.";
        if (text == "Waveファイル(*.wav)") return "Wave files (*.wav)";
        if (text == "更新間隔 %1 は 0 から 2147483647 の範囲にありません") return "Interval %1 is not between 0 and 2147483647";
        return {};
    });
    // The hint is looked up at the call, so a translator installed later still takes effect.
    EXPECT_EQ(settings::HintOf(Control::ColorButton), "Changes the head's colour.");
    const std::vector<settings::FileFilter> filters = settings::WaveFileFilters();
    ASSERT_EQ(filters.size(), 2u);
    EXPECT_EQ(filters[0].Caption, "Wave files (*.wav)");
    EXPECT_EQ(filters[0].Pattern, "*.wav");
    // The translator has no entry for this caption, so the Japanese source comes back. The
    // patterns stay the same whatever the language.
    EXPECT_EQ(filters[1].Caption, "全てのファイル (*)");
    EXPECT_EQ(filters[1].Pattern, "*");
    ControlValues controls = settings::DefaultControls();
    controls.IntervalEdit = "-2";
    // The template is translated first and the number put in afterwards: the translator sees %1,
    // and the message shows -2 in its place.
    EXPECT_EQ(settings::RecordOf(controls, {}).Refused->Message(), "Interval -2 is not between 0 and 2147483647");
    // The translator is shared by the whole process. Left in place, it would change the texts that
    // the other tests compare.
    platform::SetTranslator({});
}
