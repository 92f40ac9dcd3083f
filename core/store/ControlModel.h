#pragma once
// The settings dialog's rules, for every face that shows the dialog: which
// control edits which field of the record, how the texts become numbers and
// what is refused, the defaults, what OK confirms and what Cancel leaves, the
// hint of each control, the wave file chooser's filters and which controls
// the alarm check switches. A face lays its dialog out, reads its controls
// into ControlValues and writes ControlValues back into them; everything it
// decides beyond that is asked here, so that a second face writes no rule
// again.
//
// It lives beside the record it edits (and where the build reads the
// program's texts for the translation).

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "core/store/VobiControlRegistry.h"

namespace settings {

// The dialog's components that a rule names, by their names in the layout.
enum class Control {
    // Looks.
    LooksGroup,
    SecondHandCheck,
    TicksCheck,
    ColorButton,
    // Movement.
    MovementGroup,
    EyeCheck,
    SmoothMoveCheck,
    AutoModeCheck,
    IntervalEdit,
    IntervalLabel,
    // Alarm.
    AlarmGroup,
    AlarmCheck,
    AlarmLabel,
    AlarmHourEdit,
    HourLabel,
    AlarmMinuteEdit,
    MinuteLabel,
    AlarmWaveLabel,
    WaveNameEdit,
    FileFindButton,
    TestPlayLabel,
    WavePlayer,
    AlarmMesLabel,
    AlarmMesEdit,
    // The dialog's own.
    DefaultButton,
    OKButton,
    CancelButton,
    StatusBar,
};

// What the controls hold: a tick per check box, the edits' texts as typed,
// and the head colour being edited, which no control shows.
struct ControlValues {
    bool SecondHandCheck = false;
    bool TicksCheck = false;
    TColor ChosenColor = 0;
    bool AutoModeCheck = false;
    bool EyeCheck = false;
    bool SmoothMoveCheck = false;
    std::string IntervalEdit;
    bool AlarmCheck = false;
    std::string AlarmHourEdit;
    std::string AlarmMinuteEdit;
    std::string WaveNameEdit;
    std::string AlarmMesEdit;

    bool operator==(const ControlValues&) const = default;
};

// The record shown in the controls: ticks for the Booleans, the numbers as
// decimal text (an hour or minute outside the boxes' range shows unchanged),
// the texts as they are.
ControlValues ControlsOf(const TConfig& record);

// What the defaults button puts into the controls: the record of a first run.
ControlValues DefaultControls();

// A text OK refused: the control to focus, so that the user can mend it, and
// the error to report (the platform's ConversionError, or its RangeError for
// a negative interval).
struct RefusedText {
    Control Focus;
    std::exception_ptr Error;
    // The error's message, as the report shows it.
    std::string Message() const;
};

// The record the controls give over `record`, or the first text refused, in
// the order interval, hour, minute. A refusal changes no field at all: the
// numbers are converted before anything is stored. The two free texts are
// taken unchanged, without trimming.
struct PushOutcome {
    std::optional<TConfig> Record;
    std::optional<RefusedText> Refused;
};
PushOutcome RecordOf(const ControlValues& controls, const TConfig& record);

// Whether showing the dialog over `record` opens its wave: only a named one,
// and only while no wave is open (a later dialog leaves the open one be).
bool OpensWaveOnShow(const TConfig& record, bool waveOpen);

// One run of the dialog over a copy of the clock's record: OK stores the
// controls in it and confirms it; Cancel leaves it as it was.
class ControlModel {
public:
    explicit ControlModel(TConfig record) : record_(std::move(record)) {}

    // The record being edited: the one given, until OK stores the controls.
    const TConfig& Record() const { return record_; }
    // The controls showing the record.
    ControlValues Controls() const { return ControlsOf(record_); }
    // Whether showing the dialog opens the record's wave (above).
    bool OpensWaveOnShow(bool waveOpen) const;

    // OK: stores the controls and confirms the record, or, when a text is
    // refused, keeps the record and the dialog open and says which.
    std::optional<RefusedText> Ok(const ControlValues& controls);
    // Cancel: the record stays as given, and nothing is confirmed.
    void Cancel() { confirmed_ = false; }
    // The record OK confirmed; none after Cancel or while the dialog is open.
    std::optional<TConfig> Confirmed() const;

private:
    TConfig record_;
    bool confirmed_ = false;
};

// The range the alarm's spin edits offer; a text outside it is still taken
// as typed, unless the box itself corrects it when it loses the focus.
struct SpinRange {
    int32_t Min;
    int32_t Max;
};
constexpr SpinRange AlarmHourRange{0, 23};
constexpr SpinRange AlarmMinuteRange{0, 59};

// The status line's text for the control under the mouse pointer, in the
// user's language; empty for a control with no hint (the looks and movement
// groups, the status line, the player). A label and the field it names share
// one hint.
std::string HintOf(Control control);

// The group box a control stands in; the dialog's own buttons and status
// line stand in none.
std::optional<Control> GroupOf(Control control);

// The status line's text while the pointer is over `control`: its own hint
// while it is enabled; while it is disabled, the hint of the group it stands
// in (the alarm group's for a switched-off alarm control, none for the eye
// check, whose movement group has none).
std::string HintOver(Control control, bool enabled);

// Whether the control follows the alarm check: enabled while it is ticked,
// disabled otherwise. The check and its group always stay enabled, so that
// the alarm can be switched on again; a disabled control shows the hint of
// the alarm group.
bool FollowsAlarmCheck(Control control);
// Those controls, in the order they are switched.
const std::vector<Control>& AlarmControls();
// Whether the control can ever be used: the eye check is not (moving eyes
// are not supported), and its record field passes through unchanged.
bool EverEnabled(Control control);

// A choice of the wave file chooser: the caption the user reads, in the
// user's language, with its file pattern in brackets as the caption shows
// it, and the pattern itself. The first is selected when the chooser opens.
struct FileFilter {
    std::string Caption;
    std::string Pattern;
};
std::vector<FileFilter> WaveFileFilters();

}  // namespace settings
