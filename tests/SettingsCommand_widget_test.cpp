// The clock window's Settings command (Config1Click) around the dialog: a new
// dialog for every run, run modally while the clock goes on, then the interval
// to the clock timer, a face redrawn at the window's size and the dialog
// released. The modal run is ended from the event loop by a queued action, as
// a user's click would end it, so no test waits for a person.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/Vobi.h"
#include "core/store/VobiControlRegistry.h"
#include "core/system/MessageDialogs.h"
#include "picture/VobiGraph.h"
#include "platform/WaveDevice.h"
#include "settings/VobiControlForm.h"
#include "settings/WavePlayerControl.h"
#include "support/ClockFixture.h"
#include "support/TestFiles.h"
#include "support/WaveFiles.h"

using platform::MessageKind;

namespace {

constexpr TColor Blue = 0x00FF0000;
constexpr TColor Red = 0x000000FF;
constexpr TColor Green = 0x0000FF00;

// Lets the deferred release of a dialog happen, as the message loop would.
void ProcessDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

class SettingsCommandTest : public ClockFixture {
protected:
    void SetUp() override
    {
        ClockFixture::SetUp();
        platform::TheWaveDevice().Close();
        clock = CreateClock();  // first run: the store is created with the defaults
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].kind, MessageKind::Custom);
        shown.clear();
        ASSERT_GT(clock->FaceBuffer.Width(), 0) << "the face is drawn";
        ASSERT_EQ(clock->Config, DefaultConfig());

        // A dialog the test forgot to end is ended here, so a failing test
        // cannot hang the suite inside the modal run.
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [this] {
            ADD_FAILURE() << "the dialog was still open";
            if (clock->ControlForm) clock->ControlForm->reject();
        });
    }

    void TearDown() override
    {
        watchdog.stop();
        ProcessDeferredDeletes();
        TControlForm::CloseWave();
        platform::TheWaveDevice().Close();
        clock.reset();
        ClockFixture::TearDown();
    }

    // Runs the Settings command as the menu and Ctrl+S do. `user` acts on the
    // open dialog once it is on the screen and must end the run.
    void RunSettings(std::function<void(TControlForm&)> user)
    {
        QTimer::singleShot(0, [this, user] {
            if (!clock->ControlForm || !clock->ControlForm->isVisible()) {
                ADD_FAILURE() << "no dialog on the screen";
                return;
            }
            user(*clock->ControlForm);
        });
        watchdog.start(15000);
        clock->Config1->trigger();
        watchdog.stop();
    }

    static void Ok(TControlForm& form) { form.OKButton->click(); }
    static void Cancel(TControlForm& form) { form.CancelButton->click(); }

    // The face's colour high in the head, where only the head colour is drawn.
    QRgb HeadPixel() const
    {
        const TFaceBuffer& face = clock->FaceBuffer;
        return face.ToImage().pixel(face.Width() / 2, face.Height() / 10);
    }
    static QRgb Rgb(TColor color) { return qRgb(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF); }

    std::unique_ptr<TVobiForm> clock;
    QTimer watchdog;
};

}  // namespace

TEST_F(SettingsCommandTest, CancelKeepsTheRecordButAppliesTheIntervalAndRedrawsTheFace)
{
    // The record as the clock last loaded it; the start leaves the timer at
    // its own 1000 ms, so only the command brings the 700 to it.
    clock->Config.Interval = 700;
    ASSERT_EQ(clock->ClockTimer->interval(), 1000);
    ASSERT_EQ(HeadPixel(), Rgb(Blue));
    const TConfig before = clock->Config;

    RunSettings([this](TControlForm& form) {
        form.SecondHandCheck->setChecked(!form.SecondHandCheck->isChecked());
        form.IntervalEdit->setText("250");
        form.AlarmCheck->setChecked(true);
        form.AlarmMesEdit->setText("起きて");
        form.DefaultButton->click();
        form.IntervalEdit->setText("3000");
        // What the face is drawn from changes while the dialog is open, and
        // the window takes another size: both must show after the run.
        clock->Config.HeadColor = Red;
        clock->resize(300, 200);
        Cancel(form);
    });

    TConfig expected = before;
    expected.HeadColor = Red;
    EXPECT_EQ(clock->Config, expected);
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(clock->ClockTimer->interval(), 700);
    EXPECT_TRUE(clock->ClockTimer->isActive());
    EXPECT_EQ(clock->FaceBuffer.Width(), 300);
    EXPECT_EQ(clock->FaceBuffer.Height(), 200);
    EXPECT_EQ(clock->HandBuffer.Width(), 300);
    EXPECT_EQ(HeadPixel(), Rgb(Red));
}

TEST_F(SettingsCommandTest, OkWithANewColourRedrawsTheFaceAndTheNextRunStartsAfresh)
{
    RunSettings([this](TControlForm& form) {
        form.ColorDialog1.Run = [](TColor, QWidget*) { return std::optional<TColor>(Green); };
        form.ColorButton->click();
        EXPECT_EQ(HeadPixel(), Rgb(Blue));  // the face changes only when the dialog has closed
        Ok(form);
    });
    EXPECT_EQ(clock->Config.HeadColor, Green);
    EXPECT_EQ(HeadPixel(), Rgb(Green));
    ProcessDeferredDeletes();
    EXPECT_TRUE(clock->ControlForm.isNull());

    // A new dialog: filled from the record, its colour dialog back at blue.
    RunSettings([](TControlForm& form) {
        EXPECT_EQ(form.ChosenColor, Green);
        EXPECT_EQ(form.ColorDialog1.Color, Blue);
        EXPECT_EQ(form.OpenDialog1.FileName, "");
        Cancel(form);
    });
    EXPECT_EQ(HeadPixel(), Rgb(Green));
}

TEST_F(SettingsCommandTest, IntervalReachesTheTimerAndZeroStopsIt)
{
    // One run after another, each from what the one before left; 0 stops the
    // clock only until a later run gives it an interval again.
    const struct {
        const char* text;
        bool active;
        int interval;  // checked while active
    } runs[] = {{"500", true, 500}, {"0", false, 0}, {"0", false, 0}, {"1500", true, 1500}, {"$3E8", true, 1000}};
    for (const auto& run : runs) {
        RunSettings([&run](TControlForm& form) {
            form.IntervalEdit->setText(run.text);
            Ok(form);
        });
        EXPECT_TRUE(shown.empty()) << run.text;
        EXPECT_EQ(clock->Config.Interval, run.interval) << run.text;
        EXPECT_EQ(clock->ClockTimer->isActive(), run.active) << run.text;
        if (run.active) {
            EXPECT_EQ(clock->ClockTimer->interval(), run.interval) << run.text;
        }
        ProcessDeferredDeletes();
        EXPECT_TRUE(clock->ControlForm.isNull()) << run.text;
    }
}

TEST_F(SettingsCommandTest, TheClockGoesOnWhileTheDialogIsOpen)
{
    RunSettings([](TControlForm& form) {
        form.IntervalEdit->setText("100");
        Ok(form);
    });
    RunSettings([this](TControlForm& form) {
        now = platform::TimeOfDay(10, 0, 7);
        EXPECT_TRUE(RunUntil([this] { return clock->LastTime.second == 7; }, 3000));
        Cancel(form);
    });
}

TEST_F(SettingsCommandTest, NegativeIntervalIsARangeErrorThatLeavesClockAndFaceAndReleasesTheDialog)
{
    // A stored record can hold any interval; the dialog refuses a negative one
    // on OK, so it reaches the timer from a run ended with Cancel.
    clock->Config.Interval = -5;
    const uint32_t facePixelsBefore = HeadPixel();
    const int widthBefore = clock->FaceBuffer.Width();

    QPointer<TControlForm> dialog;
    RunSettings([this, &dialog](TControlForm& form) {
        dialog = &form;
        clock->Config.HeadColor = Red;
        clock->resize(300, 200);
        Cancel(form);
    });

    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, MessageKind::Error);
    EXPECT_NE(shown[0].text.find("範囲"), std::string::npos) << shown[0].text;
    EXPECT_EQ(clock->Config.Interval, -5);  // stays, and is stored at the end
    EXPECT_EQ(clock->ClockTimer->interval(), 1000);
    EXPECT_TRUE(clock->ClockTimer->isActive());
    EXPECT_EQ(clock->FaceBuffer.Width(), widthBefore);
    EXPECT_EQ(HeadPixel(), facePixelsBefore);

    // The failed step leaves no dialog behind: it is released as after a good run.
    ProcessDeferredDeletes();
    EXPECT_TRUE(dialog.isNull());
    EXPECT_TRUE(clock->ControlForm.isNull());

    // The program end does not depend on that dialog.
    TControlForm::CloseWave();
    EXPECT_FALSE(platform::TheWaveDevice().IsOpen());

    // A later run with a good interval takes over.
    RunSettings([](TControlForm& form) {
        form.IntervalEdit->setText("400");
        Ok(form);
    });
    EXPECT_EQ(clock->ClockTimer->interval(), 400);
    EXPECT_EQ(HeadPixel(), Rgb(Red));
    ProcessDeferredDeletes();
    EXPECT_TRUE(clock->ControlForm.isNull());
}

TEST_F(SettingsCommandTest, AWaveOutlivesTheReleasedDialogAndTheProgramEndClosesIt)
{
    testsupport::WaveFolder folder;
    const std::string wave = folder.WriteWave("alarm.wav", 200);
    RunSettings([&wave](TControlForm& form) {
        form.AlarmCheck->setChecked(true);
        form.OpenDialog1.Run = [&wave](const std::string&, const QStringList&, QWidget*) { return std::optional(wave); };
        form.FileFindButton->click();
        Ok(form);
    });
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(clock->Config.WaveName, wave);
    ProcessDeferredDeletes();
    EXPECT_TRUE(clock->ControlForm.isNull());
    EXPECT_TRUE(platform::TheWaveDevice().IsOpen());

    // The next dialog's player is a view on the wave still open.
    RunSettings([](TControlForm& form) {
        EXPECT_TRUE(form.WavePlayer->playButton()->isEnabled());
        Cancel(form);
    });
    ProcessDeferredDeletes();

    clock->FormClose();
    EXPECT_TRUE(shown.empty());
    EXPECT_FALSE(platform::TheWaveDevice().IsOpen());
}

TEST_F(SettingsCommandTest, ProgramEndWithoutAnyDialog)
{
    ASSERT_TRUE(clock->ControlForm.isNull());
    clock->FormClose();
    EXPECT_TRUE(shown.empty());
    EXPECT_FALSE(platform::TheWaveDevice().IsOpen());
}

// What OK confirms is in the store at once, while the clock runs on: the end
// of the display would end the clock before any close. Cancel writes nothing.
TEST_F(SettingsCommandTest, OkSavesAtOnceAndCancelDoesNot)
{
    const std::string before = ReadFile(StorePath());
    RunSettings([](TControlForm& form) {
        form.AlarmMesEdit->setText("起きて");
        Cancel(form);
    });
    EXPECT_EQ(ReadFile(StorePath()), before);

    RunSettings([](TControlForm& form) {
        form.AlarmMesEdit->setText("起きて");
        Ok(form);
    });
    EXPECT_NE(ReadFile(StorePath()).find("\"AlarmMes\"=\"起きて\""), std::string::npos) << ReadFile(StorePath());
    EXPECT_TRUE(shown.empty());
}

// A store that cannot be written is reported at the first OK, not at each
// one after it; the close still tries, and reports as it always has.
TEST_F(SettingsCommandTest, AStoreThatCannotBeSavedIsReportedOnceUntilTheClose)
{
    std::filesystem::remove(StorePath());
    std::filesystem::create_directory(StorePath());  // a folder where the store was
    for (int run = 0; run < 3; ++run) RunSettings([](TControlForm& form) { Ok(form); });
    QCoreApplication::processEvents();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, MessageKind::Error);
    clock->close();
    QCoreApplication::processEvents();
    EXPECT_EQ(shown.size(), 2u) << "the close reports the failing save itself";
    std::filesystem::remove(StorePath());
}
