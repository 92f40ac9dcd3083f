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
#include "core/system/Errors.h"
#include "core/system/MessageDialogs.h"
#include "core/system/Screen.h"
#include "core/text/IntText.h"
#include "core/text/Translation.h"
#include "platform/TitleBarOnly.h"
#include "platform/WaveDevice.h"
#include "settings/SpinEdit.h"
#include "settings/WavePlayerControl.h"
#include "ui_VobiControlForm.h"

namespace {

// The number in an edit; a text that is no number leaves with its control
// focused, so the user can mend it.
int32_t ConvertText(QWidget* control, const QString& text)
{
    try {
        return platform::StrToInt(text.toStdString());
    } catch (const platform::ConversionError&) {
        control->setFocus(Qt::OtherFocusReason);
        throw;
    }
}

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
    OpenDialog1.Filters = {tr("Waveファイル(*.wav)"), tr("全てのファイル (*)")};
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

    mouseMoveHandlers_ = {
        {SecondHandCheck, &TControlForm::SecondHandCheckMouseMove},
        {TicksCheck, &TControlForm::TicksCheckMouseMove},
        {ColorButton, &TControlForm::ColorButtonMouseMove},
        {EyeCheck, &TControlForm::EyeCheckMouseMove},
        {SmoothMoveCheck, &TControlForm::SmoothMoveCheckMouseMove},
        {IntervalLabel, &TControlForm::IntervalLabelMouseMove},
        {IntervalEdit, &TControlForm::IntervalLabelMouseMove},
        {AutoModeCheck, &TControlForm::AutoModeCheckMouseMove},
        {AlarmGroup, &TControlForm::AlarmGroupMouseMove},
        {AlarmCheck, &TControlForm::AlarmCheckMouseMove},
        {AlarmLabel, &TControlForm::AlarmLabelMouseMove},
        {HourLabel, &TControlForm::AlarmLabelMouseMove},
        {MinuteLabel, &TControlForm::AlarmLabelMouseMove},
        {AlarmHourEdit, &TControlForm::AlarmLabelMouseMove},
        {AlarmMinuteEdit, &TControlForm::AlarmLabelMouseMove},
        {AlarmWaveLabel, &TControlForm::AlarmWaveLabelMouseMove},
        {WaveNameEdit, &TControlForm::AlarmWaveLabelMouseMove},
        {FileFindButton, &TControlForm::FileFindButtonMouseMove},
        {TestPlayLabel, &TControlForm::TestPlayLabelMouseMove},
        {AlarmMesLabel, &TControlForm::AlarmMesLabelMouseMove},
        {AlarmMesEdit, &TControlForm::AlarmMesLabelMouseMove},
        {OKButton, &TControlForm::OKButtonMouseMove},
        {CancelButton, &TControlForm::CancelButtonMouseMove},
        {DefaultButton, &TControlForm::DefaultButtonMouseMove},
        {LooksGroup, nullptr},
        {MovementGroup, nullptr},
        {StatusBar, nullptr},
        {WavePlayer, nullptr},
    };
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
    for (const auto& [widget, handler] : mouseMoveHandlers_) {
        if (handler && !qobject_cast<const QLabel*>(widget)) Describe(const_cast<QWidget*>(widget), HintOf(handler));
    }
    Describe(WavePlayer->playButton(), HintOf(&TControlForm::TestPlayLabelMouseMove));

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

// The movement goes to the component under the pointer, or, while that is
// disabled, to the nearest enabled component around it.
void TControlForm::MouseMovedOver(QWidget* widget)
{
    const auto componentOf = [this](QWidget* w) {
        while (w && w != this && !mouseMoveHandlers_.contains(w)) w = w->parentWidget();
        return w;
    };
    QWidget* component = componentOf(widget);
    while (component && component != this && !component->isEnabled()) component = componentOf(component->parentWidget());
    if (!component || component == this) return;
    if (const Handler handler = mouseMoveHandlers_.at(component)) (this->*handler)();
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

void TControlForm::PopConfig()
{
    SecondHandCheck->setChecked(Config.SecondHand);
    TicksCheck->setChecked(Config.Ticks);
    ChosenColor = Config.HeadColor;
    AutoModeCheck->setChecked(Config.AutoMode);
    EyeCheck->setChecked(Config.MoveEyes);
    SmoothMoveCheck->setChecked(Config.SmoothMove);
    IntervalEdit->setText(QString::fromStdString(platform::IntToStr(Config.Interval)));
    AlarmCheck->setChecked(Config.AlarmOn);
    if (AlarmCheck->isChecked()) AlarmEnable();
    else AlarmDisable();
    // Through the text: a stored hour or minute outside the range shows unchanged.
    AlarmHourEdit->setText(QString::fromStdString(platform::IntToStr(Config.AlarmHour)));
    AlarmMinuteEdit->setText(QString::fromStdString(platform::IntToStr(Config.AlarmMinute)));
    WaveNameEdit->setText(QString::fromStdString(Config.WaveName));
    if (!Config.WaveName.empty() && !platform::TheWaveDevice().IsOpen()) OpenWave(WaveNameEdit->text().toStdString());
    AlarmMesEdit->setText(QString::fromStdString(Config.AlarmMes));
}

void TControlForm::PushConfig()
{
    const int32_t interval = ConvertText(IntervalEdit, IntervalEdit->text());
    if (interval < 0) {
        IntervalEdit->setFocus(Qt::OtherFocusReason);
        throw platform::RangeError(
            platform::Format(platform::Tr("TControlForm", "更新間隔 %1 は 0 から 2147483647 の範囲にありません"), platform::IntToStr(interval)));
    }
    const int32_t hour = ConvertText(AlarmHourEdit, AlarmHourEdit->text());
    const int32_t minute = ConvertText(AlarmMinuteEdit, AlarmMinuteEdit->text());

    Config.SecondHand = SecondHandCheck->isChecked();
    Config.Ticks = TicksCheck->isChecked();
    Config.HeadColor = ChosenColor;
    Config.AutoMode = AutoModeCheck->isChecked();
    Config.MoveEyes = EyeCheck->isChecked();
    Config.SmoothMove = SmoothMoveCheck->isChecked();
    Config.Interval = interval;
    Config.AlarmOn = AlarmCheck->isChecked();
    Config.AlarmHour = hour;
    Config.AlarmMinute = minute;
    Config.WaveName = WaveNameEdit->text().toStdString();
    Config.AlarmMes = AlarmMesEdit->text().toStdString();
}

void TControlForm::SetAlarmControls(bool enabled)
{
    for (QWidget* control : std::initializer_list<QWidget*>{AlarmLabel, AlarmHourEdit, HourLabel, AlarmMinuteEdit, MinuteLabel,
                                                            AlarmWaveLabel, WaveNameEdit, FileFindButton, TestPlayLabel, WavePlayer})
        control->setEnabled(enabled);
    WavePlayer->setColoredButtons(enabled ? WavePlayerControl::PlayButton | WavePlayerControl::StopButton
                                          : WavePlayerControl::Buttons(WavePlayerControl::NoButton));
    AlarmMesLabel->setEnabled(enabled);
    AlarmMesEdit->setEnabled(enabled);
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

void TControlForm::DefaultButtonClick()
{
    SecondHandCheck->setChecked(true);
    TicksCheck->setChecked(false);
    ChosenColor = 0x00FF0000;
    EyeCheck->setChecked(false);
    AutoModeCheck->setChecked(true);
    SmoothMoveCheck->setChecked(false);
    IntervalEdit->setText(QStringLiteral("1000"));
    AlarmCheck->setChecked(false);
    AlarmDisable();
    AlarmHourEdit->setText(QStringLiteral("0"));
    AlarmMinuteEdit->setText(QStringLiteral("0"));
    WaveNameEdit->clear();
    AlarmMesEdit->clear();
}

void TControlForm::Hint(const QString& text)
{
    if (hintTaken_) *hintTaken_ = text;
    else StatusBar->showMessage(text);
}

QString TControlForm::HintOf(Handler handler)
{
    QString text;
    hintTaken_ = &text;
    (this->*handler)();
    hintTaken_ = nullptr;
    return text;
}

void TControlForm::SecondHandCheckMouseMove() { Hint(tr("秒針の表示／非表示を切り替えます。")); }
void TControlForm::TicksCheckMouseMove() { Hint(tr("12時から3時間毎の位置に目盛りを付けます。")); }
void TControlForm::ColorButtonMouseMove() { Hint(tr("頭の色を変えます。")); }
void TControlForm::EyeCheckMouseMove() { Hint(tr("マウスカーソルにあわせて目玉を動かします(未サポート)")); }
void TControlForm::SmoothMoveCheckMouseMove() { Hint(tr("長針と短針を毎秒毎／1分毎に動かします。")); }
void TControlForm::IntervalLabelMouseMove() { Hint(tr("小さくすると更新間隔が短く、大きくすると長くなります。")); }
void TControlForm::AutoModeCheckMouseMove() { Hint(tr("サイズ変更の後、自動的に移動モードに復帰するようにします。")); }
void TControlForm::AlarmGroupMouseMove() { Hint(tr("アラームを設定できます。")); }
void TControlForm::AlarmCheckMouseMove() { Hint(tr("アラームを鳴らす／鳴らさないを切り替えます。")); }
void TControlForm::AlarmLabelMouseMove() { Hint(tr("アラーム時刻を24時間制で設定して下さい。")); }
void TControlForm::AlarmWaveLabelMouseMove() { Hint(tr("Waveファイルを鳴らしたいときは、ここに設定して下さい。")); }
void TControlForm::FileFindButtonMouseMove() { Hint(tr("ファイル一覧からWaveファイルを選択します。")); }
void TControlForm::TestPlayLabelMouseMove() { Hint(tr("設定したWaveファイルをテスト演奏します。")); }
void TControlForm::AlarmMesLabelMouseMove() { Hint(tr("表示したいメッセージがあれば、設定して下さい。")); }
void TControlForm::OKButtonMouseMove() { Hint(tr("設定を変更して、ウィンドウを閉じます（ここで変更が反映されます）。")); }
void TControlForm::CancelButtonMouseMove() { Hint(tr("設定の変更をキャンセルして、このウィンドウを閉じます。")); }
void TControlForm::DefaultButtonMouseMove() { Hint(tr("初期設定の通りに戻します。")); }
