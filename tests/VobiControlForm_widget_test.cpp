/*
 * Drives the Settings dialog as a user would, setting controls, clicking buttons and sending keys
 * and pointer moves, then reads back the record, the status line and the messages. The fixture
 * swaps the message box, the colour dialog and the file dialog for functions that note what they
 * were offered and return a prepared answer. A record goes in as Config, fills the controls when
 * the dialog is shown and comes back through Confirmed after OK. The wave device is one object for
 * the whole process and outlives a dialog, so the fixture closes it before and after a test. The
 * spin edit tests at the end work without the fixture.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "core/system/Screen.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QToolButton>

#include <memory>
#include <optional>
#include <vector>

#include "app/Vobi.h"
#include "core/store/VobiControlRegistry.h"
#include "core/system/ErrorGuard.h"
#include "core/system/Errors.h"
#include "core/system/MessageDialogs.h"
#include "platform/WaveDevice.h"
#include "settings/SpinEdit.h"
#include "settings/VobiControlForm.h"
#include "settings/WavePlayerControl.h"
#include "support/TemporaryFolder.h"
#include "support/TestFiles.h"
#include "support/WaveFiles.h"

using platform::MessageKind;

namespace {

// A TColor holds red in its lowest byte and blue in bits 16 to 23, the reverse of the usual RRGGBB
// order.
constexpr TColor Blue = 0x00FF0000;

// One message as the presenter received it. The tests count these, so a message shown twice fails
// as surely as a missing one.
struct Shown {
    MessageKind kind;
    std::string text;
};

// Tests may replace form in the middle. A replacement has its own ColorDialog1 and OpenDialog1
// without the functions set in SetUp, so a test that clicks the colour or browse button on it must
// set Run again.
class ControlFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Installed before the dialog is made, so that a message from its constructor would be
        // recorded too.
        platform::SetMessagePresenter([this](MessageKind kind, const std::string& text) { shown.push_back({kind, text}); });
        // Showing the dialog opens the stored wave only while none is open, so a file left open by
        // an earlier test would change what this one sees.
        platform::TheWaveDevice().Close();
        form = std::make_unique<TControlForm>(DefaultConfig());
        // An empty answer stands for Cancel. The answer is read when the dialog runs, so a test
        // can change colorAnswer between two clicks.
        form->ColorDialog1.Run = [this](TColor offered, QWidget*) {
            colorsOffered.push_back(offered);
            return colorAnswer;
        };
        // Works as the colour dialog does: it notes the name and filters offered, and an empty
        // fileAnswer means Cancel.
        form->OpenDialog1.Run = [this](const std::string& offered, const QStringList& filters, QWidget*) {
            namesOffered.push_back(offered);
            filtersOffered = filters;
            return fileAnswer;
        };
    }

    void TearDown() override
    {
        // The dialog goes first, so that closing the wave finds no player buttons to update. The
        // presenter goes last because it refers to this fixture and may be called until then.
        form.reset();
        TControlForm::CloseWave();
        platform::TheWaveDevice().Close();
        platform::SetMessagePresenter({});
    }

    // Shows the dialog as the Settings command does, without a modal loop.
    void Show()
    {
        form->show();
        // Lets work that showing has queued run before a test reads the controls.
        QCoreApplication::processEvents();
    }

    // A movement of the pointer over the middle of a widget (or a point in
    // it), delivered as the window system does: to the widget under it.
    void MoveOver(QWidget* widget, std::optional<QPoint> at = std::nullopt)
    {
        const QPoint inDialog = widget->mapTo(form.get(), at.value_or(widget->rect().center()));
        // The widget hit may be a child of the one named, such as the text box inside a spin edit.
        // Where no child lies, the dialog itself gets the move.
        QWidget* receiver = form->childAt(inDialog);
        if (!receiver) receiver = form.get();
        // No button is held, so Qt drops the move for a widget without mouse tracking, application
        // event filters apart. The hint tests therefore also depend on tracking being on.
        QMouseEvent move(QEvent::MouseMove, receiver->mapFrom(form.get(), inDialog), inDialog, form->mapToGlobal(inDialog),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(receiver, &move);
    }

    static void Press(QWidget* widget, int key)
    {
        // Return carries the text a keyboard would give it. Sending is synchronous, so the dialog
        // has reacted by the time Press returns.
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, key == Qt::Key_Return ? QStringLiteral("\r") : QString());
        QApplication::sendEvent(widget, &press);
    }

    std::string Status() const { return form->StatusBar->currentMessage().toStdString(); }

    // The next Settings dialog, made from the record its caller holds after
    // this one: the one OK confirmed, or after Cancel the one it gave.
    std::unique_ptr<TControlForm> NextForm() const
    {
        // Confirmed is empty after Cancel, and then Config is used. In "form = NextForm()" the new
        // dialog is built before the old one is destroyed, so the record can still be read from
        // the old one.
        return std::make_unique<TControlForm>(form->Confirmed().value_or(form->Config));
    }

    // Declared before form, so it is destroyed after it.
    testsupport::WaveFolder folder;
    std::unique_ptr<TControlForm> form;
    std::vector<Shown> shown;
    std::vector<TColor> colorsOffered;
    // Empty until a test sets it, so a colour dialog opened without preparation counts as
    // cancelled.
    std::optional<TColor> colorAnswer;
    std::vector<std::string> namesOffered;
    QStringList filtersOffered;
    std::optional<std::string> fileAnswer;
};

}  // namespace

TEST_F(ControlFormTest, WindowAsLaidOut)
{
    EXPECT_EQ(form->objectName(), "ControlForm");
    EXPECT_EQ(form->windowTitle(), "Tockabellの設定");
    EXPECT_EQ(form->size(), QSize(384, 414));
    // Equal limits mean that the window cannot be resized.
    EXPECT_EQ(form->minimumSize(), form->maximumSize());
    // At the layout's place (645, 32) where the screen has room for it; a
    // screen narrower or lower than that (a scaled screen) still shows all of
    // it. With several monitors, the place is read on the clock's.
    const auto screenAt = [](int32_t x, int32_t width, int32_t height) {
        // Both rectangles of the screen are the same, so it does not matter here which of them the
        // placing reads.
        const platform::DesktopRect area{x, 0, width, height};
        return platform::ScreenArea{area, area};
    };
    // The dialog is 384 by 414, so at (645, 32) it just fits a screen of 1029 by 446. One column
    // less moves it to 644. A width of 512 leaves 512 - 384 = 128, and a height of 384 is too low,
    // so the top becomes 0. On the small screen both clamp to 0. On a second screen the place
    // counts from its left edge: 1024 + 645 = 1669 and -1920 + 645 = -1275.
    const struct {
        std::vector<platform::ScreenArea> screens;
        QPoint place;
    } layouts[] = {
        {{screenAt(0, 1029, 446)}, {645, 32}},
        {{screenAt(0, 1028, 768)}, {644, 32}},
        {{screenAt(0, 512, 384)}, {128, 0}},
        {{screenAt(0, 300, 200)}, {0, 0}},
        {{screenAt(0, 1024, 768), screenAt(1024, 1920, 1080)}, {1669, 32}},
        {{screenAt(0, 1024, 768), screenAt(-1920, 1920, 1080)}, {-1275, 32}},
    };
    for (const auto& l : layouts) {
        // The function refers to the loop's current layout, so it must not outlive the loop: both
        // sources are cleared right after it.
        platform::SetScreensSource([&] { return l.screens; });
        // The clock stands on the last screen listed.
        const platform::DesktopRect clock = l.screens.back().total;
        // Ten pixels in from the left edge, the clock lies wholly on one screen, so there is no
        // doubt about which screen is meant.
        platform::SetMainWindowSource([clock] { return std::optional(platform::DesktopRect{clock.x + 10, 10, 100, 100}); });
        // The position is read without showing the dialog, so the constructor must already have
        // placed it. A new dialog per layout is needed for that reason.
        EXPECT_EQ(TControlForm(DefaultConfig()).pos(), l.place) << l.screens.back().total.x << "," << l.screens.back().total.width;
    }
    platform::SetMainWindowSource({});
    platform::SetScreensSource({});
    const Qt::WindowFlags flags = form->windowFlags();
    EXPECT_FALSE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowSystemMenuHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint));
    EXPECT_TRUE(form->OKButton->isDefault());
    EXPECT_FALSE(form->StatusBar->isSizeGripEnabled());
    EXPECT_EQ(form->font().pixelSize(), 12);
    // QFontInfo tells the font really in use, not the one asked for. Where the first family is not
    // installed, one of the two others has to take its place.
    const QString family = QFontInfo(form->font()).family();
    EXPECT_TRUE(family == "ＭＳ Ｐゴシック" || family == "IPAPGothic" || family == "IPAGothic") << family.toStdString();
    EXPECT_EQ(form->OpenDialog1.FileName, "");
    EXPECT_EQ(form->ColorDialog1.Color, Blue);
}

TEST_F(ControlFormTest, ControlsAsLaidOut)
{
    // Geometry is relative to the parent in the second column. The dialog has not been shown yet,
    // so the alarm controls are still enabled although the default alarm is off; showing it is
    // what disables them.
    const struct {
        QWidget* control;
        QWidget* parent;
        QRect geometry;
        const char* caption;
        bool enabled;
    } table[] = {
        {form->LooksGroup, form.get(), {8, 8, 145, 137}, "外観", true},
        {form->MovementGroup, form.get(), {160, 8, 217, 137}, "動作", true},
        {form->AlarmGroup, form.get(), {8, 152, 369, 193}, "アラーム", true},
        {form->DefaultButton, form.get(), {8, 360, 129, 25}, "デフォルトに戻す(&D)", true},
        {form->OKButton, form.get(), {184, 360, 89, 25}, "OK", true},
        {form->CancelButton, form.get(), {280, 360, 89, 25}, "キャンセル", true},
        {form->StatusBar, form.get(), {0, 395, 384, 19}, "", true},
        {form->SecondHandCheck, form->LooksGroup, {16, 24, 97, 17}, "秒針を表示(&H)", true},
        {form->TicksCheck, form->LooksGroup, {16, 48, 121, 17}, "目盛りを付ける(&T)", true},
        {form->ColorButton, form->LooksGroup, {16, 96, 97, 25}, "色の設定(&C)", true},
        {form->EyeCheck, form->MovementGroup, {16, 24, 121, 17}, "目玉を動かす(&E)", false},
        {form->SmoothMoveCheck, form->MovementGroup, {16, 48, 129, 17}, "滑らかに動かす(&S)", true},
        {form->AutoModeCheck, form->MovementGroup, {16, 72, 193, 17}, "サイズ変更後、移動モードに(&M)", true},
        {form->IntervalEdit, form->MovementGroup, {16, 96, 57, 20}, "1000", true},
        {form->IntervalLabel, form->MovementGroup, {80, 104, 92, 12}, "ミリ秒毎に更新(&R)", true},
        {form->AlarmCheck, form->AlarmGroup, {16, 24, 129, 17}, "アラームを鳴らす(&A)", true},
        {form->AlarmLabel, form->AlarmGroup, {24, 56, 114, 12}, "設定時刻（24時間制）：", true},
        {form->AlarmHourEdit, form->AlarmGroup, {144, 48, 49, 21}, "0", true},
        {form->HourLabel, form->AlarmGroup, {200, 56, 12, 12}, "時", true},
        {form->AlarmMinuteEdit, form->AlarmGroup, {216, 48, 49, 21}, "0", true},
        {form->MinuteLabel, form->AlarmGroup, {272, 56, 12, 12}, "分", true},
        {form->AlarmWaveLabel, form->AlarmGroup, {48, 80, 86, 12}, "Waveファイル名：", true},
        {form->WaveNameEdit, form->AlarmGroup, {144, 76, 209, 20}, "", true},
        {form->FileFindButton, form->AlarmGroup, {144, 104, 65, 25}, "参照(&V)", true},
        {form->TestPlayLabel, form->AlarmGroup, {224, 112, 54, 12}, "テスト再生", true},
        {form->WavePlayer, form->AlarmGroup, {288, 104, 57, 25}, "", true},
        {form->AlarmMesLabel, form->AlarmGroup, {56, 152, 82, 12}, "表示メッセージ：", true},
        {form->AlarmMesEdit, form->AlarmGroup, {144, 144, 209, 20}, "", true},
    };
    for (const auto& row : table) {
        const std::string name = row.control->objectName().toStdString();
        EXPECT_EQ(row.control->parentWidget(), row.parent) << name;
        if (row.control == form->AlarmLabel) {
            // Where the font needs more room, the caption grows to the left only.
            const QRect shown = row.control->geometry();
            // QRect::right() is the last column inside: 24 + 114 - 1 = 137 for this label. With
            // the right edge fixed, extra width can only go to the left.
            EXPECT_EQ(shown.right(), row.geometry.right()) << name;
            EXPECT_EQ(shown.top(), row.geometry.top()) << name;
            EXPECT_EQ(shown.height(), row.geometry.height()) << name;
            EXPECT_GE(shown.width(), row.geometry.width()) << name;
            // The label gets the width its text needs, unless that would take it past column 8 of
            // the group. With the right edge at 137 the most it can have is 137 + 1 - 8 = 130.
            EXPECT_GE(shown.width(), std::min(row.control->sizeHint().width(), shown.right() + 1 - 8)) << name;
        } else {
            EXPECT_EQ(row.control->geometry(), row.geometry) << name;
        }
        EXPECT_EQ(row.control->isEnabled(), row.enabled) << name;
        // Stays empty for the status bar and the wave player, which are none of the types below;
        // their rows expect an empty caption.
        QString caption;
        if (auto* box = qobject_cast<QGroupBox*>(row.control)) caption = box->title();
        else if (auto* button = qobject_cast<QAbstractButton*>(row.control)) caption = button->text();
        else if (auto* label = qobject_cast<QLabel*>(row.control)) caption = label->text();
        else if (auto* edit = qobject_cast<QLineEdit*>(row.control)) caption = edit->text();
        else if (auto* spin = qobject_cast<SpinEdit*>(row.control)) caption = spin->text();
        EXPECT_EQ(caption.toStdString(), row.caption) << name;
    }
    EXPECT_TRUE(form->AutoModeCheck->isChecked());
    EXPECT_EQ(form->AlarmHourEdit->maxValue(), 23);
    EXPECT_EQ(form->AlarmMinuteEdit->maxValue(), 59);
}

TEST_F(ControlFormTest, TabVisitsTheControlsInLayoutOrder)
{
    // Disabled controls are left out of the walk below. The alarm must be on for its controls to
    // count, and a wave must be open for the play button to be enabled.
    form->Config.AlarmOn = true;
    form->Config.WaveName = folder.WriteWave("chime.wav", 100);
    Show();
    EXPECT_EQ(form->focusWidget(), form->AutoModeCheck);

    std::vector<QWidget*> visited;
    // The focus chain is a ring through the window's widgets, labels and groups included. The walk
    // starts at the control that has the focus first and ends when it comes round to it again.
    QWidget* widget = form->AutoModeCheck;
    do {
        // What Tab stops at (a compound control is reached through its focus proxy).
        if (widget->isEnabled() && widget->isVisibleTo(form.get()) && (widget->focusPolicy() & Qt::TabFocus) && !widget->focusProxy())
            visited.push_back(widget);
        widget = widget->nextInFocusChain();
    } while (widget != form->AutoModeCheck);

    // The stop button is not in the list: nothing is playing, so it is disabled.
    const std::vector<QWidget*> expected = {
        form->AutoModeCheck, form->IntervalEdit, form->SmoothMoveCheck, form->OKButton, form->CancelButton,
        form->AlarmCheck, form->WaveNameEdit, form->FileFindButton, form->WavePlayer->playButton(),
        form->AlarmMesEdit, form->AlarmHourEdit->lineEdit(), form->AlarmMinuteEdit->lineEdit(),
        form->SecondHandCheck, form->TicksCheck, form->ColorButton, form->DefaultButton,
    };
    // Ends the test on a different count, since the loop below indexes both lists.
    ASSERT_EQ(visited.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(visited[i], expected[i]) << i << ": " << visited[i]->objectName().toStdString();
}

// ---- Record and controls ----

TEST_F(ControlFormTest, PopConfigFillsEveryControlAndPushConfigTakesItBack)
{
    // The two records differ in every field, so a control that PopConfig failed to fill would
    // still show the first record's value in the second pass.
    const std::string wave = folder.WriteWave("chime.wav", 100);
    TConfig a;
    a.SecondHand = true, a.Ticks = true, a.HeadColor = 0x00123456, a.AutoMode = false, a.MoveEyes = true;
    a.SmoothMove = true, a.Interval = 250, a.AlarmOn = true, a.AlarmHour = 7, a.AlarmMinute = 30;
    a.WaveName = wave, a.AlarmMes = " 起きて下さい ";
    // The hour 99 and the minute -5 must come back as they are: neither PopConfig nor PushConfig
    // brings them into range. The blanks around the first record's message check in the same way
    // that text is not trimmed.
    TConfig b;
    b.SecondHand = false, b.Ticks = false, b.HeadColor = 0x000000FF, b.AutoMode = true, b.MoveEyes = false;
    b.SmoothMove = false, b.Interval = 0, b.AlarmOn = false, b.AlarmHour = 99, b.AlarmMinute = -5;
    b.WaveName = "", b.AlarmMes = "";

    for (const TConfig& record : {a, b}) {
        form->Config = record;
        form->PopConfig();
        EXPECT_EQ(form->SecondHandCheck->isChecked(), record.SecondHand);
        EXPECT_EQ(form->TicksCheck->isChecked(), record.Ticks);
        EXPECT_EQ(form->ChosenColor, record.HeadColor);
        EXPECT_EQ(form->AutoModeCheck->isChecked(), record.AutoMode);
        EXPECT_EQ(form->EyeCheck->isChecked(), record.MoveEyes);
        EXPECT_EQ(form->SmoothMoveCheck->isChecked(), record.SmoothMove);
        EXPECT_EQ(form->IntervalEdit->text().toStdString(), std::to_string(record.Interval));
        EXPECT_EQ(form->AlarmCheck->isChecked(), record.AlarmOn);
        // Out-of-range values show unchanged.
        EXPECT_EQ(form->AlarmHourEdit->text().toStdString(), std::to_string(record.AlarmHour));
        EXPECT_EQ(form->AlarmMinuteEdit->text().toStdString(), std::to_string(record.AlarmMinute));
        EXPECT_EQ(form->WaveNameEdit->text().toStdString(), record.WaveName);
        EXPECT_EQ(form->AlarmMesEdit->text().toStdString(), record.AlarmMes);
        EXPECT_EQ(form->AlarmHourEdit->isEnabled(), record.AlarmOn);

        // Emptied first, so that the values compared below can only have come from the controls.
        form->Config = TConfig{};
        form->PushConfig();
        EXPECT_EQ(form->Config, record);
    }
    EXPECT_TRUE(shown.empty());
}

TEST_F(ControlFormTest, CancelLeavesTheRecordUnchanged)
{
    form->Config.AlarmMes = "そのまま";
    const TConfig before = form->Config;
    Show();
    form->SecondHandCheck->setChecked(false);
    form->TicksCheck->setChecked(true);
    // OK would refuse this text. Cancel has to close without checking it and without a message.
    form->IntervalEdit->setText("abc");
    form->AlarmCheck->setChecked(true);
    form->AlarmHourEdit->setText("12");
    form->AlarmMesEdit->setText("変えた");
    colorAnswer = 0x0000FF00;
    form->ColorButton->click();
    form->CancelButton->click();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->Config, before);
    // An empty result tells the caller that nothing was confirmed, which an unchanged record alone
    // would not.
    EXPECT_EQ(form->Confirmed(), std::nullopt);
    EXPECT_TRUE(shown.empty());
}

TEST_F(ControlFormTest, DefaultsButtonFillsTheControlsAndOnlyOkStoresThem)
{
    const std::string wave = folder.WriteWave("chime.wav", 100);
    TConfig custom;
    // Chosen to differ from the defaults, so that a field the button missed would be seen in the
    // record after OK.
    custom.Ticks = true, custom.HeadColor = 0x0000FF00, custom.MoveEyes = true, custom.SmoothMove = true;
    custom.Interval = 50, custom.AlarmOn = true, custom.AlarmHour = 6, custom.AlarmMinute = 15;
    custom.WaveName = wave, custom.AlarmMes = "朝";

    // The first pass cancels and the second confirms, each with a new dialog on the same custom
    // record.
    for (const bool confirm : {false, true}) {
        form = std::make_unique<TControlForm>(custom);
        Show();
        // The first pass opens the wave by showing the dialog; in the second it is still open from
        // the first.
        ASSERT_TRUE(platform::TheWaveDevice().IsOpen());
        form->DefaultButton->click();
        // The default alarm is off, so its controls are disabled as soon as the button is clicked,
        // before OK.
        EXPECT_FALSE(form->AlarmHourEdit->isEnabled());
        EXPECT_EQ(form->WaveNameEdit->text(), "");
        (confirm ? form->OKButton : form->CancelButton)->click();
        EXPECT_EQ(form->Config, confirm ? DefaultConfig() : custom) << confirm;
        EXPECT_EQ(form->Confirmed(), confirm ? std::optional(DefaultConfig()) : std::nullopt) << confirm;
        // The open wave is none of the defaults' business.
        EXPECT_TRUE(platform::TheWaveDevice().IsOpen());
        EXPECT_EQ(platform::TheWaveDevice().FileName(), wave);
    }
}

TEST_F(ControlFormTest, ColorDialogStartsAtTheHeadColourAndCancelKeepsIt)
{
    // Black has the value 0, so this also tells a cancelled dialog apart from one that chose the
    // colour 0.
    form->Config.HeadColor = 0x00000000;
    Show();
    EXPECT_EQ(form->ChosenColor, 0x00000000u);

    form->ColorButton->click();  // cancelled: black stays black
    EXPECT_EQ(form->ChosenColor, 0x00000000u);
    colorAnswer = 0x0000FFFF;
    form->ColorButton->click();  // confirmed
    EXPECT_EQ(form->ChosenColor, 0x0000FFFFu);
    colorAnswer.reset();
    form->ColorButton->click();  // cancelled: the confirmed choice stays
    EXPECT_EQ(form->ChosenColor, 0x0000FFFFu);
    // What is offered is the colour chosen so far, not the record's: the third click offers the
    // colour confirmed by the second, though OK has not been clicked yet.
    EXPECT_EQ(colorsOffered, (std::vector<TColor>{0x00000000, 0x00000000, 0x0000FFFF}));

    form->OKButton->click();
    EXPECT_EQ(form->Config.HeadColor, 0x0000FFFFu);

    // The next dialog offers the stored colour.
    form = NextForm();
    form->ColorDialog1.Run = [this](TColor offered, QWidget*) {
        colorsOffered.push_back(offered);
        return std::optional<TColor>();
    };
    Show();
    form->ColorButtonClick();
    EXPECT_EQ(colorsOffered.back(), 0x0000FFFFu);
    form->OKButton->click();
    EXPECT_EQ(form->Config.HeadColor, 0x0000FFFFu);
}

// ---- Hints ----

TEST_F(ControlFormTest, HintsFollowThePointer)
{
    // With the alarm off, its controls would show the group's hint instead of their own.
    form->Config.AlarmOn = true;
    form->Config.WaveName = folder.WriteWave("chime.wav", 100);
    Show();
    ASSERT_EQ(Status(), "");
    // AlarmGroup stands between the time labels because these share one hint. Without another text
    // in between, HourLabel would pass on the line that AlarmLabel left behind.
    const struct {
        QWidget* control;
        const char* hint;
    } table[] = {
        {form->SecondHandCheck, "秒針の表示／非表示を切り替えます。"},
        {form->TicksCheck, "12時から3時間毎の位置に目盛りを付けます。"},
        {form->ColorButton, "頭の色を変えます。"},
        {form->SmoothMoveCheck, "長針と短針を毎秒毎／1分毎に動かします。"},
        {form->IntervalLabel, "小さくすると更新間隔が短く、大きくすると長くなります。"},
        {form->AutoModeCheck, "サイズ変更の後、自動的に移動モードに復帰するようにします。"},
        {form->AlarmCheck, "アラームを鳴らす／鳴らさないを切り替えます。"},
        {form->IntervalEdit, "小さくすると更新間隔が短く、大きくすると長くなります。"},
        {form->AlarmLabel, "アラーム時刻を24時間制で設定して下さい。"},
        {form->AlarmGroup, "アラームを設定できます。"},
        {form->HourLabel, "アラーム時刻を24時間制で設定して下さい。"},
        {form->AlarmGroup, "アラームを設定できます。"},
        {form->MinuteLabel, "アラーム時刻を24時間制で設定して下さい。"},
        {form->AlarmWaveLabel, "Waveファイルを鳴らしたいときは、ここに設定して下さい。"},
        {form->AlarmHourEdit, "アラーム時刻を24時間制で設定して下さい。"},
        {form->WaveNameEdit, "Waveファイルを鳴らしたいときは、ここに設定して下さい。"},
        {form->AlarmMinuteEdit->upButton(), "アラーム時刻を24時間制で設定して下さい。"},
        {form->FileFindButton, "ファイル一覧からWaveファイルを選択します。"},
        {form->TestPlayLabel, "設定したWaveファイルをテスト演奏します。"},
        {form->AlarmMesLabel, "表示したいメッセージがあれば、設定して下さい。"},
        {form->AlarmMesEdit, "表示したいメッセージがあれば、設定して下さい。"},
        {form->OKButton, "設定を変更して、ウィンドウを閉じます（ここで変更が反映されます）。"},
        {form->CancelButton, "設定の変更をキャンセルして、このウィンドウを閉じます。"},
        {form->DefaultButton, "初期設定の通りに戻します。"},
    };
    for (const auto& row : table) {
        // The middle of a group must be a bare spot for the group itself to be hit. For AlarmGroup
        // that is (184, 96), between WaveNameEdit, which ends at row 95, and FileFindButton, which
        // starts at row 104. Moving these controls can break the row.
        MoveOver(row.control);
        EXPECT_EQ(Status(), row.hint) << row.control->objectName().toStdString();
    }

    // Nothing clears the line: these places keep the last hint.
    const std::string last = Status();
    for (QWidget* quiet : std::initializer_list<QWidget*>{form->LooksGroup, form->MovementGroup, form->StatusBar,
                                                          form->WavePlayer->playButton(), form->WavePlayer->stopButton(),
                                                          form->EyeCheck, form.get()}) {
        // The middle of the dialog lies inside AlarmGroup. The point (380, 150) is right of
        // MovementGroup and above AlarmGroup, so the dialog itself gets the move.
        MoveOver(quiet, quiet == form.get() ? std::optional(QPoint(380, 150)) : std::nullopt);
        EXPECT_EQ(Status(), last) << quiet->objectName().toStdString();
    }
}

// What a screen reader says of each control: its name (the label beside a
// field, the caption of a check box or button, a name of its own where the
// control shows none) and its description (the control's hint). Read where
// the focus lands: a spin edit's text box, the player's buttons.
TEST_F(ControlFormTest, ScreenReadersReadEveryControlsNameAndHint)
{
    // The ampersand that marks the Alt letter is not part of the spoken name. EyeCheck has a
    // description here although the pointer gets no hint from it, as it is disabled.
    const struct {
        QWidget* control;
        const char* name;
        const char* description;
    } table[] = {
        {form->SecondHandCheck, "秒針を表示(H)", "秒針の表示／非表示を切り替えます。"},
        {form->TicksCheck, "目盛りを付ける(T)", "12時から3時間毎の位置に目盛りを付けます。"},
        {form->ColorButton, "色の設定(C)", "頭の色を変えます。"},
        {form->EyeCheck, "目玉を動かす(E)", "マウスカーソルにあわせて目玉を動かします(未サポート)"},
        {form->SmoothMoveCheck, "滑らかに動かす(S)", "長針と短針を毎秒毎／1分毎に動かします。"},
        {form->AutoModeCheck, "サイズ変更後、移動モードに(M)", "サイズ変更の後、自動的に移動モードに復帰するようにします。"},
        {form->IntervalEdit, "ミリ秒毎に更新(R)", "小さくすると更新間隔が短く、大きくすると長くなります。"},
        {form->AlarmGroup, "アラーム", "アラームを設定できます。"},
        {form->AlarmCheck, "アラームを鳴らす(A)", "アラームを鳴らす／鳴らさないを切り替えます。"},
        {form->AlarmHourEdit->lineEdit(), "アラーム時刻（時）", "アラーム時刻を24時間制で設定して下さい。"},
        {form->AlarmMinuteEdit->lineEdit(), "アラーム時刻（分）", "アラーム時刻を24時間制で設定して下さい。"},
        {form->AlarmHourEdit->upButton(), "増やす", ""},
        {form->AlarmMinuteEdit->downButton(), "減らす", ""},
        {form->WaveNameEdit, "Waveファイル名：", "Waveファイルを鳴らしたいときは、ここに設定して下さい。"},
        {form->FileFindButton, "参照(V)", "ファイル一覧からWaveファイルを選択します。"},
        {form->WavePlayer->playButton(), "再生", "設定したWaveファイルをテスト演奏します。"},
        {form->WavePlayer->stopButton(), "停止", ""},
        {form->AlarmMesEdit, "表示メッセージ：", "表示したいメッセージがあれば、設定して下さい。"},
        {form->OKButton, "OK", "設定を変更して、ウィンドウを閉じます（ここで変更が反映されます）。"},
        {form->CancelButton, "キャンセル", "設定の変更をキャンセルして、このウィンドウを閉じます。"},
        {form->DefaultButton, "デフォルトに戻す(D)", "初期設定の通りに戻します。"},
    };
    // The alarm is off, so this also shows that disabled controls keep their names and
    // descriptions.
    Show();
    for (const auto& row : table) {
        // Qt owns the interface it returns, so it is not deleted here.
        QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(row.control);
        ASSERT_NE(reader, nullptr) << row.control->objectName().toStdString();
        EXPECT_EQ(reader->text(QAccessible::Name).toStdString(), row.name) << row.control->objectName().toStdString();
        EXPECT_EQ(reader->text(QAccessible::Description).toStdString(), row.description) << row.control->objectName().toStdString();
    }
    // Reading the hints leaves the status line as it was.
    EXPECT_EQ(Status(), "");
    // Each field's label is tied to it, also for the reader's "labelled by".
    for (const auto& [label, field] : std::initializer_list<std::pair<QLabel*, QWidget*>>{
             {form->IntervalLabel, form->IntervalEdit}, {form->AlarmLabel, form->AlarmHourEdit},
             {form->HourLabel, form->AlarmHourEdit}, {form->MinuteLabel, form->AlarmMinuteEdit},
             {form->AlarmWaveLabel, form->WaveNameEdit}, {form->TestPlayLabel, form->WavePlayer},
             {form->AlarmMesLabel, form->AlarmMesEdit}})
        EXPECT_EQ(label->buddy(), field) << label->objectName().toStdString();
}

// The dialog opens with its focus shown, as after a Tab; Alt and a label's
// underlined letter take the focus to the label's field.
TEST_F(ControlFormTest, OpensWithItsFocusShownAndLabelsLeadToTheirFields)
{
    Show();
    form->activateWindow();
    // A widget has the focus only in an active window, so the states read below mean nothing until
    // the window is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    QStyleOptionButton option;
    // Takes the state from the widget as its own painting would, including whether the focus came
    // from the keyboard, which is what makes a style draw the focus frame.
    option.initFrom(form->AutoModeCheck);
    EXPECT_TRUE(option.state & QStyle::State_HasFocus);
    EXPECT_TRUE(option.state & QStyle::State_KeyboardFocusChange) << "the focus is drawn";

    // R is the underlined letter of IntervalLabel. The key goes to the dialog, and the label
    // passes the focus on to its buddy.
    QTest::keyClick(form.get(), Qt::Key_R, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), form->IntervalEdit);
}

TEST_F(ControlFormTest, DisabledAlarmControlsShowTheAlarmGroupsHint)
{
    Show();  // the alarm is off
    for (QWidget* control : std::initializer_list<QWidget*>{form->AlarmLabel, form->AlarmHourEdit, form->HourLabel,
                                                            form->AlarmMinuteEdit->downButton(), form->AlarmWaveLabel,
                                                            form->WaveNameEdit, form->FileFindButton, form->TestPlayLabel,
                                                            form->WavePlayer, form->AlarmMesLabel, form->AlarmMesEdit}) {
        // The same hint is expected for each control in the list, so the line is emptied first;
        // otherwise the text from the control before would satisfy the check.
        form->StatusBar->clearMessage();
        MoveOver(control);
        EXPECT_EQ(Status(), "アラームを設定できます。") << control->objectName().toStdString();
    }
    // Puts a different text on the line first, so that EyeCheck leaving it alone can be told from
    // the group's hint being shown again.
    MoveOver(form->AlarmCheck);
    EXPECT_EQ(Status(), "アラームを鳴らす／鳴らさないを切り替えます。");
    // EyeCheck is disabled and its group has no hint.
    MoveOver(form->EyeCheck);
    EXPECT_EQ(Status(), "アラームを鳴らす／鳴らさないを切り替えます。");
}

// ---- Alarm controls ----

TEST_F(ControlFormTest, AlarmEnableAndDisableSwitchEveryAlarmControlButTheCheck)
{
    // AlarmCheck and AlarmGroup are not in the list because they must stay enabled: a disabled
    // group would disable the check box in it, and the alarm could not be turned on again.
    const std::vector<QWidget*> alarmControls = {form->AlarmLabel, form->AlarmHourEdit, form->HourLabel,
                                                 form->AlarmMinuteEdit, form->MinuteLabel, form->AlarmWaveLabel,
                                                 form->WaveNameEdit, form->FileFindButton, form->TestPlayLabel,
                                                 form->WavePlayer, form->AlarmMesLabel, form->AlarmMesEdit};
    const auto both = WavePlayerControl::PlayButton | WavePlayerControl::StopButton;
    // The steps begin with disabling because the controls start out enabled. Enabling colours both
    // player buttons although no wave is open: the colour follows the alarm, while whether a
    // button can be clicked follows the device as well.
    const struct {
        void (TControlForm::*operation)();
        bool enabled;
        WavePlayerControl::Buttons colored;
    } steps[] = {
        {&TControlForm::AlarmDisable, false, WavePlayerControl::NoButton},
        {&TControlForm::AlarmEnable, true, both},
        {&TControlForm::AlarmDisable, false, WavePlayerControl::NoButton},
    };
    for (const auto& step : steps) {
        (form.get()->*step.operation)();
        for (QWidget* control : alarmControls) EXPECT_EQ(control->isEnabled(), step.enabled) << control->objectName().toStdString();
        EXPECT_EQ(form->WavePlayer->coloredButtons(), step.colored);
        EXPECT_TRUE(form->AlarmCheck->isEnabled());
        EXPECT_TRUE(form->AlarmGroup->isEnabled());
    }
    // The check box drives them, also when the program sets it.
    form->AlarmCheck->setChecked(true);
    EXPECT_TRUE(form->AlarmMesEdit->isEnabled());
    form->AlarmCheck->setChecked(false);
    EXPECT_FALSE(form->AlarmMesEdit->isEnabled());
}

// ---- Wave ----

TEST_F(ControlFormTest, OpenWaveBringsBackTheFileOpenBefore)
{
    const std::string first = folder.WriteWave("first.wav", 100);
    const std::string second = folder.WriteWave("second.wav", 100);
    const std::string missing = folder.Path("missing.wav");
    // The same object that TheWaveDevice() returns, so the paired checks below look at one state.
    platform::WaveDevice& device = platform::TheWaveDevice();

    form->OpenWave(first);
    EXPECT_TRUE(platform::TheWaveDevice().IsOpen());
    EXPECT_EQ(device.FileName(), first);
    form->OpenWave(second);
    EXPECT_TRUE(platform::TheWaveDevice().IsOpen());
    EXPECT_EQ(device.FileName(), second);

    // Fails with a file open before: that file is open again.
    form->OpenWave(missing);
    // The device holds one file at a time, so a failed open has to open the earlier file again for
    // the alarm to keep its sound.
    EXPECT_TRUE(platform::TheWaveDevice().IsOpen());
    EXPECT_TRUE(device.IsOpen());
    EXPECT_EQ(device.FileName(), second);
    EXPECT_EQ(shown.size(), 1u);

    TControlForm::CloseWave();
    EXPECT_FALSE(platform::TheWaveDevice().IsOpen());
    EXPECT_FALSE(device.IsOpen());

    // Fails with nothing open before.
    form->OpenWave(missing);
    EXPECT_FALSE(platform::TheWaveDevice().IsOpen());
    EXPECT_FALSE(device.IsOpen());
    // The count runs on from the first failure: one message for each of the two.
    EXPECT_EQ(shown.size(), 2u);

    // The file open before cannot be opened again either: that error leaves
    // to the error report, with nothing open.
    form->OpenWave(first);
    // The wave is open when its file is removed. The next open fails on the missing file, and so
    // does going back to this one, which is the case that throws.
    QFile::remove(QString::fromStdString(first));
    EXPECT_THROW(form->OpenWave(missing), platform::DeviceError);
    EXPECT_FALSE(platform::TheWaveDevice().IsOpen());
    EXPECT_FALSE(device.IsOpen());
    // The name stays after the failure, so FileName does not tell whether a wave is open; IsOpen
    // does.
    EXPECT_EQ(device.FileName(), first);
}

TEST_F(ControlFormTest, RefusedFileShowsTheDevicesTextAndCodeThenTheFile)
{
    const std::string missing = folder.Path("missing.wav");
    // This file exists and has the right ending, so it is refused for its content, with a code of
    // its own.
    const std::string notes = folder.WriteText("notes.wav", "ただの文章");
    const struct {
        std::string path;
        std::string text;
    } cases[] = {
        {missing, "指定したファイルが見つかりません。パスとファイル名が正しいか確認して下さい。\r\n(ｴﾗｰｺｰﾄﾞ:275)\r\n" + missing},
        {notes, "指定したファイルは Wave ファイルではないか、再生できない形式です。\r\n(ｴﾗｰｺｰﾄﾞ:296)\r\n" + notes},
    };
    for (const auto& c : cases) {
        // Emptied for each case, so that index 0 below is this case's message.
        shown.clear();
        form->OpenWave(c.path);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].kind, MessageKind::Error);
        EXPECT_EQ(shown[0].text, c.text);
    }
}

TEST_F(ControlFormTest, CloseWaveNeedsNoDialog)
{
    platform::WaveDevice& device = platform::TheWaveDevice();
    form->OpenWave(folder.WriteWave("chime.wav", 100));
    form.reset();  // the dialog is gone; the wave stays for the alarm
    EXPECT_TRUE(device.IsOpen());
    // A static call on the shared device, so it works without a dialog.
    TControlForm::CloseWave();
    EXPECT_FALSE(device.IsOpen());
    TControlForm::CloseWave();  // nothing open: nothing happens
    EXPECT_FALSE(device.IsOpen());
}

TEST_F(ControlFormTest, ShowingOpensTheStoredWaveOnlyWhileNoneIsOpen)
{
    platform::WaveDevice& device = platform::TheWaveDevice();
    const std::string stored = folder.WriteWave("stored.wav", 100);
    form->Config.WaveName = stored;
    Show();
    EXPECT_TRUE(platform::TheWaveDevice().IsOpen());
    EXPECT_EQ(device.FileName(), stored);
    form->CancelButton->click();

    const std::string chosen = folder.WriteWave("chosen.wav", 100);
    // OpenWave changes neither the name field nor the record. The record therefore still names the
    // stored file while the chosen one is open, and the next dialog must leave it so.
    form->OpenWave(chosen);
    form = NextForm();
    Show();
    EXPECT_EQ(device.FileName(), chosen);  // not opened again
    EXPECT_EQ(form->WaveNameEdit->text().toStdString(), stored);
    EXPECT_TRUE(shown.empty());
}

TEST_F(ControlFormTest, StoredWaveThatFailsShowsTheBoxAsTheDialogOpens)
{
    form->Config.AlarmOn = true;
    form->Config.WaveName = folder.Path("gone.wav");
    Show();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_FALSE(platform::TheWaveDevice().IsOpen());
    // The name that failed stays in its field, where the user can correct it.
    EXPECT_EQ(form->WaveNameEdit->text().toStdString(), form->Config.WaveName);
    // The alarm is on, so it is the missing wave that disables the buttons.
    EXPECT_FALSE(form->WavePlayer->playButton()->isEnabled());
    EXPECT_FALSE(form->WavePlayer->stopButton()->isEnabled());
}

TEST_F(ControlFormTest, BrowseOffersTheNameShownAndCancelChangesNothing)
{
    platform::WaveDevice& device = platform::TheWaveDevice();
    form->Config.AlarmOn = true;
    Show();
    form->FileFindButton->click();  // cancelled in a new dialog: still no name, no error
    // An empty field is offered as an empty name, and cancelling must not try to open that name.
    EXPECT_EQ(namesOffered, std::vector<std::string>{""});
    EXPECT_EQ(filtersOffered, (QStringList{"Waveファイル(*.wav)", "全てのファイル (*)"}));
    EXPECT_EQ(form->WaveNameEdit->text(), "");
    EXPECT_FALSE(device.IsOpen());
    EXPECT_TRUE(shown.empty());

    const std::string chosen = folder.WriteWave("chosen.wav", 100);
    fileAnswer = chosen;
    form->FileFindButton->click();
    EXPECT_TRUE(device.IsOpen());
    EXPECT_EQ(form->WaveNameEdit->text().toStdString(), chosen);

    // A stored wave, open: cancelling keeps the name, the open wave and the record.
    fileAnswer.reset();
    // OK puts the chosen name into the record, and NextForm carries it into the second dialog.
    form->OKButton->click();
    form = NextForm();
    // The second dialog has its own OpenDialog1. This function cancels whatever fileAnswer holds.
    form->OpenDialog1.Run = [this](const std::string& offered, const QStringList&, QWidget*) {
        namesOffered.push_back(offered);
        return std::optional<std::string>();
    };
    Show();
    form->FileFindButton->click();
    EXPECT_EQ(namesOffered.back(), chosen);
    EXPECT_EQ(form->WaveNameEdit->text().toStdString(), chosen);
    EXPECT_TRUE(device.IsOpen());
    EXPECT_EQ(device.FileName(), chosen);
    form->OKButton->click();
    EXPECT_EQ(form->Config.WaveName, chosen);
    EXPECT_TRUE(shown.empty());
}

TEST_F(ControlFormTest, PlayerButtonsFollowTheDevice)
{
    form->Config.AlarmOn = true;
    Show();
    QToolButton* play = form->WavePlayer->playButton();
    QToolButton* stop = form->WavePlayer->stopButton();
    // The pair is play first, then stop: (true, false) is an open wave at rest, (false, true) one
    // that plays, and (false, false) no wave at all.
    const auto available = [&] { return std::pair(play->isEnabled(), stop->isEnabled()); };
    using State = std::pair<bool, bool>;
    EXPECT_EQ(available(), State(false, false));  // nothing open

    form->OpenWave(folder.WriteWave("long.wav", 3000));
    EXPECT_EQ(available(), State(true, false));
    play->click();
    EXPECT_TRUE(platform::TheWaveDevice().IsPlaying());
    // Checked without running the event loop, so the buttons have to change within the click
    // itself.
    EXPECT_EQ(available(), State(false, true));
    stop->click();
    EXPECT_FALSE(platform::TheWaveDevice().IsPlaying());
    EXPECT_EQ(available(), State(true, false));

    form->OpenWave(folder.WriteWave("short.wav", 300));
    play->click();
    // The end of the sound reaches the buttons through the event loop, so the test keeps it
    // running until they are back.
    ASSERT_TRUE(RunUntil([&] { return available() == State(true, false); }));  // the end

    // The alarm's Play leaves the buttons until the sound ends.
    platform::TheWaveDevice().Play();
    EXPECT_EQ(available(), State(true, false));
    ASSERT_TRUE(RunUntil([&] { return !platform::TheWaveDevice().IsPlaying(); }));
    // Delivers anything still queued by the end of the sound before the buttons are read again.
    QCoreApplication::processEvents();
    EXPECT_EQ(available(), State(true, false));

    TControlForm::CloseWave();
    EXPECT_EQ(available(), State(false, false));
}

// Test play without a sound output returns to Play at once, or when the
// output is lost while playing, and shows the device's error as a file that
// fails to open does; the disk output plays and says nothing.
TEST_F(ControlFormTest, TestPlayThatCannotBeHeardReturnsToPlayAndSaysWhy)
{
    const std::string out = folder.Path("out.raw");
    const std::string wave = folder.WriteWave("chime.wav", 1000);
    // Opening /dev/full works but writing to it fails, so that output breaks after playing has
    // begun, whereas the unknown driver fails before it. The last case shows that the same path is
    // silent when the output works.
    const struct {
        const char* what;
        const char* driver;
        std::string output;
        int code;  // 0: plays
    } cases[] = {
        {"a driver that fails", "no-such-driver", "", platform::wave_error::DriverNotLoaded},
        {"an output lost while playing", "disk", "/dev/full", platform::wave_error::OutputFailed},
        {"the disk output", "disk", out, 0},
    };
    form->Config.AlarmOn = true;
    Show();
    form->OpenWave(wave);
    QToolButton* play = form->WavePlayer->playButton();
    QToolButton* stop = form->WavePlayer->stopButton();
    const auto available = [&] { return std::pair(play->isEnabled(), stop->isEnabled()); };
    using State = std::pair<bool, bool>;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The wave was opened before these variables are set, so the test relies on the output
        // being opened by the click on Play.
        ScopedEnvironment driver("SDL_AUDIODRIVER", c.driver);
        ScopedEnvironment output("SDL_DISKAUDIOFILE", c.output);
        shown.clear();
        // The case before must have left the player at rest with its wave still open.
        ASSERT_EQ(available(), State(true, false));
        const size_t from = platform::TheWaveDevice().Position();  // where a lost output stopped it
        play->click();
        ASSERT_TRUE(RunUntil([&] { return available() == State(true, false); }));
        EXPECT_FALSE(platform::TheWaveDevice().IsPlaying());
        if (c.code == 0) {
            EXPECT_TRUE(shown.empty());
            // A lost output leaves the position where it stopped, and the next play goes on from
            // there. If 4000 of 10000 bytes had been played, the file must hold at least the other
            // 6000; it may be longer.
            EXPECT_GE(QFileInfo(QString::fromStdString(out)).size(), qint64(platform::TheWaveDevice().Length() - from));
            continue;
        }
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].kind, MessageKind::Error);
        EXPECT_EQ(shown[0].text, platform::WaveErrorText(c.code) + "\r\n(ｴﾗｰｺｰﾄﾞ:" + std::to_string(c.code) + ")\r\n" + wave);
    }
}

TEST_F(ControlFormTest, SoundEndingAfterTheDialogIsGoneReachesNoDialog)
{
    form->OpenWave(folder.WriteWave("short.wav", 300));
    // The sound is still playing when the dialog goes. Its end must not call back into the player
    // control, which no longer exists.
    form->WavePlayer->playButton()->click();
    form.reset();
    bool ended = false;
    const int id = platform::TheWaveDevice().Subscribe([&](platform::WaveDevice::Event e) {
        // Keeps the value once it is true, so a later event of another kind cannot hide the end.
        ended = ended || e == platform::WaveDevice::Event::Ended;
    });
    // A failure here does not leave the test, so the subscription, which refers to a local
    // variable, is still removed below.
    EXPECT_TRUE(RunUntil([&] { return ended; }));
    platform::TheWaveDevice().Unsubscribe(id);
    EXPECT_TRUE(platform::TheWaveDevice().IsOpen());  // still there for the alarm
}

// ---- OK ----

TEST_F(ControlFormTest, IntervalForms)
{
    // Leading blanks, a plus sign and hexadecimal after $ are read: $3E8 is 3 * 256 + 14 * 16 + 8
    // = 1000. A trailing blank is refused, and so is -5, which is a number but below zero. 0 is
    // accepted.
    const struct {
        const char* text;
        std::optional<int32_t> stored;  // nothing: refused
    } cases[] = {
        {"  250", 250}, {"+250", 250}, {"$3E8", 1000}, {"0", 0},
        {"$3E8 ", std::nullopt}, {"1.5", std::nullopt}, {"1e3", std::nullopt}, {"", std::nullopt},
        {"abc", std::nullopt}, {"-5", std::nullopt},
    };
    for (const auto& c : cases) {
        form = std::make_unique<TControlForm>(DefaultConfig());
        Show();
        // A valid change made along with the interval: it must be stored with a good interval and
        // dropped with a refused one.
        form->SecondHandCheck->setChecked(false);
        form->IntervalEdit->setText(c.text);
        shown.clear();
        form->OKButton->click();
        if (c.stored) {
            EXPECT_TRUE(shown.empty()) << c.text;
            EXPECT_FALSE(form->isVisible()) << c.text;
            EXPECT_EQ(form->Config.Interval, *c.stored) << c.text;
            EXPECT_FALSE(form->Config.SecondHand) << c.text;
        } else {
            ASSERT_EQ(shown.size(), 1u) << c.text;
            EXPECT_EQ(shown[0].kind, MessageKind::Error);
            EXPECT_TRUE(form->isVisible()) << c.text;
            // Asks the dialog for its focus widget, not the application, so the check does not
            // need an active window.
            EXPECT_EQ(form->focusWidget(), form->IntervalEdit) << c.text;
            EXPECT_EQ(form->Config, DefaultConfig()) << c.text;  // not even the second hand
        }
    }
}

TEST_F(ControlFormTest, RefusedAlarmTimeStoresNothingAndFocusesItsBox)
{
    // These texts are not whole numbers and are refused. A whole number out of range, such as 99,
    // is corrected instead, as the next test shows.
    const struct {
        const char* hour;
        const char* minute;
        bool hourFails;
    } cases[] = {{"+", "0", true}, {"1.5", "0", true}, {"7", "-", false}, {"7", "0.5", false}};
    for (const auto& c : cases) {
        form = std::make_unique<TControlForm>(DefaultConfig());
        Show();
        // The interval is valid, yet the record must stay at the defaults: OK checks everything
        // before it stores anything.
        form->IntervalEdit->setText("500");
        form->AlarmCheck->setChecked(true);
        form->AlarmHourEdit->setText(c.hour);
        form->AlarmMinuteEdit->setText(c.minute);
        shown.clear();
        form->OKButton->click();
        EXPECT_EQ(shown.size(), 1u) << c.hour << ":" << c.minute;
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(form->Config, DefaultConfig());
        // The focus goes to the text box inside the spin edit, where typing can go on.
        EXPECT_EQ(form->focusWidget(), (c.hourFails ? form->AlarmHourEdit : form->AlarmMinuteEdit)->lineEdit());
        EXPECT_EQ(form->IntervalEdit->text(), "500");  // the other edits stay
    }
}

TEST_F(ControlFormTest, EnterActsAsOkAndCorrectsTheAlarmTimeFirst)
{
    form->Config.AlarmOn = true;
    Show();
    form->AlarmHourEdit->setText("99");
    // Enter is pressed with the focus still in the box, so the correction made on leaving it has
    // not run. OK must bring 99 down to 23 by itself.
    form->AlarmHourEdit->lineEdit()->setFocus();
    Press(form->AlarmHourEdit->lineEdit(), Qt::Key_Return);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->Config.AlarmHour, 23);

    for (const char* name : {"IntervalEdit", "SecondHandCheck", "WaveNameEdit"}) {
        // The confirmed record carries the alarm over, so WaveNameEdit is enabled and can take the
        // focus.
        form = NextForm();
        Show();
        QWidget* control = form->findChild<QWidget*>(name);
        control->setFocus();
        Press(control, Qt::Key_Return);
        EXPECT_FALSE(form->isVisible()) << name;
        // A hidden window could also mean Cancel; the result tells that Enter accepted.
        EXPECT_EQ(form->result(), QDialog::Accepted) << name;
    }
}

TEST_F(ControlFormTest, EscapeDoesNotClose)
{
    Show();
    form->IntervalEdit->setFocus();
    // The text box leaves Escape to its parents, and a plain QDialog would close on it as on
    // Cancel. This dialog must ignore it.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(form->IntervalEdit, &escape);
    EXPECT_TRUE(form->isVisible());
}

TEST_F(ControlFormTest, ControlFormEmptiesWhenTheDialogIsReleased)
{
    QPointer<TControlForm> ControlForm = new TControlForm(DefaultConfig());
    ControlForm->deleteLater();
    // A deferred delete waits for control to return to an event loop. The test runs none, so it
    // sends that event itself.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(ControlForm.isNull());
}

// ---- Spin edit ----

TEST(SpinEdit, StepsWithinTheRangeAndCorrectsOnlyNumbers)
{
    SpinEdit spin;
    spin.setMinValue(0);
    spin.setMaxValue(23);
    // A step adds to the number and then clamps: 99 - 1 = 98 becomes 23, -7 + 1 = -6 becomes 0,
    // and $10 is 16, so it steps to 17. Text that is not a whole number counts as 0, so both "abc"
    // and "1.5" step up to 1. Correcting clamps whole numbers out of range and leaves other text
    // alone, so " 7" keeps its blank.
    const struct {
        const char* text;
        int steps;
        const char* stepped;
        const char* corrected;
    } cases[] = {
        {"5", 1, "6", "5"},        {"23", 1, "23", "23"},   {"0", -1, "0", "0"},     {"99", -1, "23", "23"},
        {"-7", 1, "0", "0"},       {"abc", 1, "1", "abc"},  {"", -1, "0", ""},       {" 7", 1, "8", " 7"},
        {"$10", 1, "17", "$10"},   {"1.5", 1, "1", "1.5"},  {"+", 1, "1", "+"},
    };
    for (const auto& c : cases) {
        spin.setText(c.text);
        spin.stepBy(c.steps);
        EXPECT_EQ(spin.text(), c.stepped) << c.text;
        // Set again because the step has replaced the text.
        spin.setText(c.text);
        spin.correct();
        EXPECT_EQ(spin.text(), c.corrected) << c.text;
    }
}

TEST(SpinEdit, KeysAndArrowsStepAndOnlyNumberCharactersAreTyped)
{
    QWidget window;
    auto* spin = new SpinEdit(&window);
    spin->setMaxValue(59);
    window.show();
    spin->setText("58");
    // Sends the key to the inner text box, which has the focus in real use; the spin edit has to
    // pick up the arrows from there.
    const auto key = [&](int code, const QString& text = {}) {
        QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, text);
        QApplication::sendEvent(spin->lineEdit(), &press);
    };
    // The first press goes from 58 to 59 and the second stays at the limit.
    key(Qt::Key_Up);
    key(Qt::Key_Up);
    EXPECT_EQ(spin->text(), "59");
    spin->downButton()->click();
    EXPECT_EQ(spin->text(), "58");
    spin->upButton()->click();
    EXPECT_EQ(spin->text(), "59");

    spin->setText("");
    // Characters are judged one at a time, not by the number they form: signs and a point pass
    // even where they make no sense, while letters and the blank are dropped. Key code 0 leaves
    // the text as the one thing to go by.
    for (const char* typed : {"1", "a", "-", "+", "x", ".", "2", " "}) key(0, QString::fromLatin1(typed));
    EXPECT_EQ(spin->text(), "1-+.2");
}

TEST(SpinEdit, LeavingTheBoxCorrects)
{
    QWidget window;
    auto* spin = new SpinEdit(&window);
    spin->setMaxValue(23);
    auto* other = new QLineEdit(&window);
    window.show();
    // Focus events reach a widget in the active window only, and the correction depends on the box
    // losing the focus.
    QApplication::setActiveWindow(&window);
    // No minimum is set here, so -3 becoming 0 also checks that the lower limit starts at 0.
    for (const auto& [text, left] : {std::pair{"99", "23"}, std::pair{"-3", "0"}, std::pair{"abc", "abc"}}) {
        spin->setText(text);
        spin->setFocus(Qt::TabFocusReason);
        // Taking the focus away is what corrects the text. It also leaves the focus outside, so
        // the next pass enters the box anew.
        other->setFocus(Qt::TabFocusReason);
        EXPECT_EQ(spin->text(), left) << text;
    }
}
