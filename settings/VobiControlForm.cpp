#include "VobiControlForm.h"

#include <algorithm>
#include <optional>

#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QShowEvent>
#include <QStatusBar>
#include <QToolButton>

#include "core/system/ErrorGuard.h"
#include "core/system/MessageDialogs.h"
#include "core/system/Screen.h"
#include "platform/TitleBarOnly.h"
#include "platform/WaveDevice.h"
#include "settings/SpinEdit.h"
#include "settings/WavePlayerControl.h"
#include "ui_VobiControlForm.h"

namespace {

using settings::Control;

QString Text(const std::string& text) { return QString::fromStdString(text); }

// A caption wider in the font and language at hand than the room the form
// gives it keeps its right edge, beside the control it names, and takes the
// width it needs to the left, as far as leftmost.
void WidenLeftToFit(QLabel* label, int leftmost)
{
    const QRect room = label->geometry();
    const int needed = label->sizeHint().width();
    if (needed <= room.width()) return;
    const int left = std::max(leftmost, room.right() + 1 - needed);
    label->setGeometry(QRect(QPoint(left, room.top()), room.bottomRight()));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

// A caption after its control, or a check box's, keeps its left edge and
// takes the width it needs to the right, as far as rightmost.
void WidenRightToFit(QWidget* caption, int rightmost)
{
    const QRect room = caption->geometry();
    const int needed = std::min(caption->sizeHint().width(), rightmost - room.left());
    if (needed > room.width()) caption->resize(needed, room.height());
}

// The hint a control shows on the status line is what assistive technology
// reads as its description; a compound control's part that takes the focus
// (a spin edit's text box) carries it too.
void Describe(QWidget* control, const QString& hint)
{
    control->setAccessibleDescription(hint);
    if (QWidget* focused = control->focusProxy()) focused->setAccessibleDescription(hint);
}

// A field whose caption is not one label of its own (the alarm's hour and
// minute stand between the time's caption and their units) is named here,
// on the field and on its part that takes the focus.
void Name(QWidget* field, const QString& name)
{
    field->setAccessibleName(name);
    if (QWidget* focused = field->focusProxy()) focused->setAccessibleName(name);
}

}  // namespace

TControlForm::TControlForm(const TConfig& config, QWidget* parent)
    : QDialog(parent), Config(config), ui_(std::make_unique<Ui::TControlForm>())
{
    ui_->setupUi(this);
    MovementGroup = ui_->MovementGroup;
    AutoModeCheck = ui_->AutoModeCheck;
    IntervalEdit = ui_->IntervalEdit;
    IntervalLabel = ui_->IntervalLabel;
    OKButton = ui_->OKButton;
    CancelButton = ui_->CancelButton;
    AlarmGroup = ui_->AlarmGroup;
    AlarmCheck = ui_->AlarmCheck;
    AlarmLabel = ui_->AlarmLabel;
    AlarmWaveLabel = ui_->AlarmWaveLabel;
    WaveNameEdit = ui_->WaveNameEdit;
    FileFindButton = ui_->FileFindButton;
    StatusBar = ui_->StatusBar;
    LooksGroup = ui_->LooksGroup;
    WavePlayer = ui_->WavePlayer;
    TestPlayLabel = ui_->TestPlayLabel;
    SecondHandCheck = ui_->SecondHandCheck;
    HourLabel = ui_->HourLabel;
    MinuteLabel = ui_->MinuteLabel;
    AlarmMesLabel = ui_->AlarmMesLabel;
    AlarmMesEdit = ui_->AlarmMesEdit;
    AlarmHourEdit = ui_->AlarmHourEdit;
    AlarmMinuteEdit = ui_->AlarmMinuteEdit;
    TicksCheck = ui_->TicksCheck;
    ColorButton = ui_->ColorButton;
    SmoothMoveCheck = ui_->SmoothMoveCheck;
    EyeCheck = ui_->EyeCheck;
    DefaultButton = ui_->DefaultButton;

    // A fixed dialog frame with a caption but no close box and no system menu,
    // always at the same place on the screen.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(384, 414);
    // The place is read on the screen that shows the clock, within its
    // usable area; on a screen too small for it (a small or scaled screen), as
    // far left and up as it takes to show the whole dialog.
    if (const std::optional<platform::ScreenArea> screen = platform::MainWindowScreen()) {
        const platform::DesktopRect place = platform::PlaceOnScreen(645, 32, width(), height(), *screen);
        move(place.x, place.y);
    } else {
        move(645, 32);
    }
    QFont dialogFont = font();
    dialogFont.setFamilies({QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic"), QStringLiteral("IPAGothic")});  // not a text: font names
    dialogFont.setPixelSize(12);
    setFont(dialogFont);
    FitCaptions();
    StatusBar->setSizeGripEnabled(false);
    OKButton->setDefault(true);
    // Qt reads each filter's pattern from the brackets of its caption.
    for (const settings::FileFilter& filter : settings::WaveFileFilters()) OpenDialog1.Filters << Text(filter.Caption);
    AlarmHourEdit->setMinValue(settings::AlarmHourRange.Min);
    AlarmHourEdit->setMaxValue(settings::AlarmHourRange.Max);
    AlarmMinuteEdit->setMinValue(settings::AlarmMinuteRange.Min);
    AlarmMinuteEdit->setMaxValue(settings::AlarmMinuteRange.Max);
    WavePlayer->setColoredButtons(WavePlayerControl::PlayButton | WavePlayerControl::StopButton);
    // The player's two buttons take the player's place in the Tab order.
    setTabOrder(FileFindButton, WavePlayer->playButton());
    setTabOrder(WavePlayer->playButton(), WavePlayer->stopButton());
    setTabOrder(WavePlayer->stopButton(), AlarmMesEdit);

    const auto onClick = [this](QAbstractButton* button, Handler handler) {
        connect(button, &QAbstractButton::clicked, this, [this, handler] { platform::Guarded([this, handler] { (this->*handler)(); }); });
    };
    onClick(OKButton, &TControlForm::OKButtonClick);
    onClick(CancelButton, &TControlForm::CancelButtonClick);
    onClick(ColorButton, &TControlForm::ColorButtonClick);
    onClick(FileFindButton, &TControlForm::FileFindButtonClick);
    onClick(DefaultButton, &TControlForm::DefaultButtonClick);
    // Also a state set by the program reports the click.
    connect(AlarmCheck, &QCheckBox::toggled, this, [this] { platform::Guarded([this] { AlarmCheckClick(); }); });

    widgets_ = {
        {Control::LooksGroup, LooksGroup},
        {Control::SecondHandCheck, SecondHandCheck},
        {Control::TicksCheck, TicksCheck},
        {Control::ColorButton, ColorButton},
        {Control::MovementGroup, MovementGroup},
        {Control::EyeCheck, EyeCheck},
        {Control::SmoothMoveCheck, SmoothMoveCheck},
        {Control::AutoModeCheck, AutoModeCheck},
        {Control::IntervalEdit, IntervalEdit},
        {Control::IntervalLabel, IntervalLabel},
        {Control::AlarmGroup, AlarmGroup},
        {Control::AlarmCheck, AlarmCheck},
        {Control::AlarmLabel, AlarmLabel},
        {Control::AlarmHourEdit, AlarmHourEdit},
        {Control::HourLabel, HourLabel},
        {Control::AlarmMinuteEdit, AlarmMinuteEdit},
        {Control::MinuteLabel, MinuteLabel},
        {Control::AlarmWaveLabel, AlarmWaveLabel},
        {Control::WaveNameEdit, WaveNameEdit},
        {Control::FileFindButton, FileFindButton},
        {Control::TestPlayLabel, TestPlayLabel},
        {Control::WavePlayer, WavePlayer},
        {Control::AlarmMesLabel, AlarmMesLabel},
        {Control::AlarmMesEdit, AlarmMesEdit},
        {Control::DefaultButton, DefaultButton},
        {Control::OKButton, OKButton},
        {Control::CancelButton, CancelButton},
        {Control::StatusBar, StatusBar},
    };
    for (const auto& [control, widget] : widgets_) {
        controls_[widget] = control;
        if (!settings::EverEnabled(control)) widget->setEnabled(false);
    }
    // Every widget reports pointer movement, so that the one under the pointer
    // is known even when it is disabled or has no hint.
    for (QWidget* widget : findChildren<QWidget*>()) {
        widget->setMouseTracking(true);
        widget->installEventFilter(this);
    }

    // For assistive technology: each field is named by its label (the
    // labels' buddies, in the layout, which also make their Alt+letter move
    // the focus there), the two that share their labels by names of their
    // own, the player's buttons by what they do; each control's hint is its
    // description.
    Name(AlarmHourEdit, tr("アラーム時刻（時）"));
    Name(AlarmMinuteEdit, tr("アラーム時刻（分）"));
    for (const auto& [control, widget] : widgets_) {
        const std::string hint = settings::HintOf(control);
        if (!hint.empty() && !qobject_cast<const QLabel*>(widget)) Describe(widget, Text(hint));
    }
    Describe(WavePlayer->playButton(), Text(settings::HintOf(Control::TestPlayLabel)));

    AutoModeCheck->setFocus();
}

TControlForm::~TControlForm() = default;

void TControlForm::showEvent(QShowEvent* event)
{
    if (!event->spontaneous()) {
        platform::AskForTitleBarOnly(winId());
        // The dialog is worked by the keyboard as much as by the mouse: it
        // opens with its focus shown, as after a Tab, not hidden until the
        // first key.
        setAttribute(Qt::WA_KeyboardFocusChange);
    }
    QDialog::showEvent(event);
    if (!event->spontaneous()) platform::Guarded([this] { FormShow(); });
}

void TControlForm::keyPressEvent(QKeyEvent* event)
{
    // Only OK and Cancel close the dialog.
    if (event->matches(QKeySequence::Cancel)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TControlForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseMove) {
        auto* widget = static_cast<QWidget*>(watched);
        // Qt hands a movement a disabled or uninterested widget leaves on to
        // its parents; only the widget under the pointer decides the hint.
        const QPoint inDialog = static_cast<QMouseEvent*>(event)->scenePosition().toPoint();
        if (widget->window() == this && childAt(inDialog) == widget)
            platform::Guarded([this, widget] { MouseMovedOver(widget); });
    }
    return QDialog::eventFilter(watched, event);
}

// The movement goes to the component under the pointer (the one a part of
// a compound control, a spin edit's box or the player's button, belongs to).
void TControlForm::MouseMovedOver(QWidget* widget)
{
    while (widget && widget != this && !controls_.contains(widget)) widget = widget->parentWidget();
    if (!widget || widget == this) return;
    Hint(settings::HintOver(controls_.at(widget), widget->isEnabled()));
}

void TControlForm::FitCaptions()
{
    // The layout is made for the Japanese captions in a narrower font than
    // most systems have. The alarm time's caption must not lose its end.
    constexpr int Margin = 8;
    WidenLeftToFit(AlarmLabel, Margin);
    // Translated captions are longer: one that needs more room takes it
    // beside it, up to the next control or the group's edge. The controls
    // keep their places and the dialog its size; the Japanese layout stays
    // as it is.
    if (LooksGroup->title() == QStringLiteral("外観")) return;  // not a text: the layout's own caption
    WidenLeftToFit(AlarmWaveLabel, Margin);
    WidenLeftToFit(AlarmMesLabel, Margin);
    WidenRightToFit(IntervalLabel, MovementGroup->width() - Margin);
    WidenRightToFit(HourLabel, AlarmMinuteEdit->x());
    WidenRightToFit(MinuteLabel, AlarmGroup->width() - Margin);
    WidenRightToFit(TestPlayLabel, WavePlayer->x());
    for (QCheckBox* check : findChildren<QCheckBox*>()) WidenRightToFit(check, check->parentWidget()->width() - Margin);
}

settings::ControlValues TControlForm::ControlsShown() const
{
    settings::ControlValues values;
    values.SecondHandCheck = SecondHandCheck->isChecked();
    values.TicksCheck = TicksCheck->isChecked();
    values.ChosenColor = ChosenColor;
    values.AutoModeCheck = AutoModeCheck->isChecked();
    values.EyeCheck = EyeCheck->isChecked();
    values.SmoothMoveCheck = SmoothMoveCheck->isChecked();
    values.IntervalEdit = IntervalEdit->text().toStdString();
    values.AlarmCheck = AlarmCheck->isChecked();
    values.AlarmHourEdit = AlarmHourEdit->text().toStdString();
    values.AlarmMinuteEdit = AlarmMinuteEdit->text().toStdString();
    values.WaveNameEdit = WaveNameEdit->text().toStdString();
    values.AlarmMesEdit = AlarmMesEdit->text().toStdString();
    return values;
}

void TControlForm::ShowControls(const settings::ControlValues& values)
{
    SecondHandCheck->setChecked(values.SecondHandCheck);
    TicksCheck->setChecked(values.TicksCheck);
    ChosenColor = values.ChosenColor;
    AutoModeCheck->setChecked(values.AutoModeCheck);
    EyeCheck->setChecked(values.EyeCheck);
    SmoothMoveCheck->setChecked(values.SmoothMoveCheck);
    IntervalEdit->setText(Text(values.IntervalEdit));
    AlarmCheck->setChecked(values.AlarmCheck);
    // Also when the tick has not changed: the controls follow it.
    AlarmCheckClick();
    // Through the text: a stored hour or minute outside the range shows unchanged.
    AlarmHourEdit->setText(Text(values.AlarmHourEdit));
    AlarmMinuteEdit->setText(Text(values.AlarmMinuteEdit));
    WaveNameEdit->setText(Text(values.WaveNameEdit));
    AlarmMesEdit->setText(Text(values.AlarmMesEdit));
}

void TControlForm::PopConfig()
{
    ShowControls(settings::ControlsOf(Config));
    if (settings::OpensWaveOnShow(Config, platform::TheWaveDevice().IsOpen())) OpenWave(WaveNameEdit->text().toStdString());
}

void TControlForm::PushConfig()
{
    settings::PushOutcome pushed = settings::RecordOf(ControlsShown(), Config);
    if (pushed.Refused) {
        widgets_.at(pushed.Refused->Focus)->setFocus(Qt::OtherFocusReason);
        std::rethrow_exception(pushed.Refused->Error);
    }
    Config = std::move(*pushed.Record);
}

void TControlForm::SetAlarmControls(bool enabled)
{
    for (Control control : settings::AlarmControls()) widgets_.at(control)->setEnabled(enabled);
    // A switched-off player draws its buttons without colour.
    WavePlayer->setColoredButtons(enabled ? WavePlayerControl::PlayButton | WavePlayerControl::StopButton
                                          : WavePlayerControl::Buttons(WavePlayerControl::NoButton));
}

void TControlForm::AlarmEnable() { SetAlarmControls(true); }

void TControlForm::AlarmDisable() { SetAlarmControls(false); }

void TControlForm::OpenWave(const std::string& name)
{
    platform::WaveDevice& device = platform::TheWaveDevice();
    const std::string previous = device.IsOpen() ? device.FileName() : std::string();
    try {
        device.Open(name);
        return;
    } catch (const std::exception&) {
        // The one failure the dialog answers itself; opening first closed
        // whatever was open.
        // The device's text and code, then the file, so the user sees which
        // name was refused.
        platform::ShowMessage(platform::MessageKind::Error, device.ErrorReport(name));
    }
    if (previous.empty()) return;
    // A failure here leaves to the error report, with nothing open.
    device.Open(previous);
}

void TControlForm::CloseWave() { platform::TheWaveDevice().Close(); }

void TControlForm::FormShow() { PopConfig(); }

void TControlForm::OKButtonClick()
{
    PushConfig();
    accept();
}

void TControlForm::CancelButtonClick() { reject(); }

std::optional<TConfig> TControlForm::Confirmed() const
{
    if (result() != QDialog::Accepted) return std::nullopt;
    return Config;
}

void TControlForm::ColorButtonClick()
{
    // The chooser starts at the head colour; a cancelled choice keeps it.
    ColorDialog1.Color = ChosenColor;
    if (ColorDialog1.Execute(this)) ChosenColor = ColorDialog1.Color;
}

void TControlForm::AlarmCheckClick()
{
    if (AlarmCheck->isChecked()) AlarmEnable();
    else AlarmDisable();
}

void TControlForm::FileFindButtonClick()
{
    // A cancelled choice leaves the name and the open wave as they were.
    OpenDialog1.FileName = WaveNameEdit->text().toStdString();
    if (!OpenDialog1.Execute(this)) return;
    WaveNameEdit->setText(QString::fromStdString(OpenDialog1.FileName));
    OpenWave(WaveNameEdit->text().toStdString());
}

// The defaults go into the controls only: the record changes if OK follows,
// and the wave stays open.
void TControlForm::DefaultButtonClick() { ShowControls(settings::DefaultControls()); }

void TControlForm::Hint(const std::string& text)
{
    if (!text.empty()) StatusBar->showMessage(Text(text));
}

void TControlForm::SecondHandCheckMouseMove() { Hint(settings::HintOf(Control::SecondHandCheck)); }
void TControlForm::TicksCheckMouseMove() { Hint(settings::HintOf(Control::TicksCheck)); }
void TControlForm::ColorButtonMouseMove() { Hint(settings::HintOf(Control::ColorButton)); }
void TControlForm::EyeCheckMouseMove() { Hint(settings::HintOf(Control::EyeCheck)); }
void TControlForm::SmoothMoveCheckMouseMove() { Hint(settings::HintOf(Control::SmoothMoveCheck)); }
void TControlForm::IntervalLabelMouseMove() { Hint(settings::HintOf(Control::IntervalLabel)); }
void TControlForm::AutoModeCheckMouseMove() { Hint(settings::HintOf(Control::AutoModeCheck)); }
void TControlForm::AlarmGroupMouseMove() { Hint(settings::HintOf(Control::AlarmGroup)); }
void TControlForm::AlarmCheckMouseMove() { Hint(settings::HintOf(Control::AlarmCheck)); }
void TControlForm::AlarmLabelMouseMove() { Hint(settings::HintOf(Control::AlarmLabel)); }
void TControlForm::AlarmWaveLabelMouseMove() { Hint(settings::HintOf(Control::AlarmWaveLabel)); }
void TControlForm::FileFindButtonMouseMove() { Hint(settings::HintOf(Control::FileFindButton)); }
void TControlForm::TestPlayLabelMouseMove() { Hint(settings::HintOf(Control::TestPlayLabel)); }
void TControlForm::AlarmMesLabelMouseMove() { Hint(settings::HintOf(Control::AlarmMesLabel)); }
void TControlForm::OKButtonMouseMove() { Hint(settings::HintOf(Control::OKButton)); }
void TControlForm::CancelButtonMouseMove() { Hint(settings::HintOf(Control::CancelButton)); }
void TControlForm::DefaultButtonMouseMove() { Hint(settings::HintOf(Control::DefaultButton)); }
