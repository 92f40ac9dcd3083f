// The daily alarm on the clock window: the redraws of PaintVobi with the local
// time pinned, the wave on the program's wave device (SDL's dummy output) and
// the message boxes recorded instead of shown.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "app/Vobi.h"
#include "core/store/VobiControlRegistry.h"
#include "core/system/LocalTime.h"
#include "core/system/MessageDialogs.h"
#include "picture/VobiGraph.h"
#include "platform/WaveDevice.h"
#include "support/TemporaryFolder.h"
#include "support/TestFiles.h"
#include "support/WaveFiles.h"

using platform::LocalTimeRecord;
using platform::MessageKind;

namespace {

constexpr int32_t Max = std::numeric_limits<int32_t>::max();
constexpr int32_t Min = std::numeric_limits<int32_t>::min();
const std::string Wake = "起きる時間です";

LocalTimeRecord At(uint16_t day, uint16_t hour, uint16_t minute, uint16_t second, uint16_t milliseconds = 0)
{
    LocalTimeRecord t = platform::TimeOfDay(hour, minute, second, milliseconds);
    t.day = day;
    return t;
}

// The same time read after the time zone changed.
LocalTimeRecord InNewZone(LocalTimeRecord t)
{
    t.zone = 1;
    return t;
}

// Redraws at every second from `first` to `last` of one minute on day 1.
std::vector<LocalTimeRecord> Seconds(uint16_t hour, uint16_t minute, uint16_t first, uint16_t last)
{
    std::vector<LocalTimeRecord> ticks;
    for (uint16_t s = first; s <= last; ++s) ticks.push_back(At(1, hour, minute, s));
    return ticks;
}

struct Box {
    MessageKind kind;
    std::string text;
    bool wavePlaying;  // the wave was already playing when the box opened
};

class AlarmTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        clock = std::make_unique<TVobiForm>();
        clock->Config = DefaultConfig();
        clock->Config.AlarmOn = true;
        clock->FaceBuffer.DrawFace(120, 120, clock->Config);
        clock->HandBuffer.MatchFace(clock->FaceBuffer);
        platform::SetMessagePresenter([this](MessageKind kind, const std::string& text) {
            boxes.push_back({kind, text, device.IsPlaying()});
            if (whileBoxOpen) whileBoxOpen();
        });
        boxes.clear();
        plays = 0;
        clock->NowTime = clock->LastTime = At(1, 0, 0, 0);
        clock->LastTime.second = 60;  // no tick samples it: the first tick redraws
    }

    void TearDown() override
    {
        clock.reset();
        platform::SetLocalTimeSource({});
        platform::SetMessagePresenter({});
        device.Close();
    }

    // The stored wave, opened as the settings dialog does.
    void OpenWave()
    {
        clock->Config.WaveName = folder.WriteWave("chime.wav", 2000, 44100);
        device.Open(clock->Config.WaveName);
    }

    // Lets queued work run (the box opens after the tick), then notes whether
    // the wave was started and stops it, so that a further start shows too.
    void Settle()
    {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        if (device.IsPlaying()) {
            ++plays;
            device.Stop();
        }
    }

    void TickAt(const LocalTimeRecord& time)
    {
        platform::SetLocalTimeSource([time] { return time; });
        EXPECT_NO_THROW(clock->PaintVobi());
        Settle();
    }

    platform::WaveDevice& device = platform::TheWaveDevice();
    testsupport::WaveFolder folder;
    std::unique_ptr<TVobiForm> clock;
    std::vector<Box> boxes;
    std::function<void()> whileBoxOpen;
    int plays = 0;
};

struct AlarmCase {
    const char* what;
    bool on;
    int32_t hour;
    int32_t minute;
    std::string message;
    bool wave;
    std::vector<LocalTimeRecord> ticks;
    int firesAt;  // index of the redraw that sets the alarm off; -1: none
};

TEST_F(AlarmTest, FiresAtTheAlarmMinuteOnce)
{
    std::vector<LocalTimeRecord> wholeMinute = Seconds(7, 30, 0, 59);
    wholeMinute.push_back(At(1, 7, 31, 0));
    const AlarmCase cases[] = {
        {"07:30 with message and wave", true, 7, 30, Wake, true, {At(1, 7, 29, 59), At(1, 7, 30, 0)}, 1},
        {"07:30:01 to 07:30:59 do nothing after 07:30:00", true, 7, 30, Wake, true, wholeMinute, 0},
        {"first redraw of the minute at 07:30:01", true, 7, 30, Wake, true,
         {At(1, 7, 29, 59), At(1, 7, 30, 1), At(1, 7, 30, 3)}, 1},
        {"0:00", true, 0, 0, Wake, true, {At(1, 23, 59, 59), At(2, 0, 0, 0), At(2, 0, 0, 1)}, 1},
        {"off: never", false, 7, 30, Wake, true, Seconds(7, 30, 0, 2), -1},
        {"empty message: the wave only", true, 7, 30, "", true, {At(1, 7, 30, 0)}, 0},
        {"no wave: the message only", true, 7, 30, Wake, false, {At(1, 7, 30, 0)}, 0},
        {"neither: unnoticed", true, 7, 30, "", false, {At(1, 7, 30, 0)}, 0},
        {"7 h 75 min at 08:15", true, 7, 75, Wake, true, {At(1, 7, 15, 0), At(1, 8, 14, 59), At(1, 8, 15, 0)}, 2},
        {"-1 h 510 min at 07:30", true, -1, 510, Wake, true, {At(1, 7, 29, 59), At(1, 7, 30, 0)}, 1},
        {"24 h 0 min never", true, 24, 0, Wake, true, {At(1, 23, 59, 59), At(2, 0, 0, 0), At(2, 0, 0, 1)}, -1},
        {"a negative sum never", true, -1, 59, Wake, true, {At(1, 23, 59, 0), At(1, 23, 59, 30), At(2, 0, 0, 1)},
         -1},
        {"huge hour and minute never", true, Max, Max, Wake, true, {At(1, 7, 30, 0), At(1, 23, 59, 59)}, -1},
        {"hugely negative never", true, Min, Min, Wake, true, {At(1, 0, 0, 0), At(1, 7, 30, 1)}, -1},
        {"a minute that wraps to 07:30 in 32 bits never", true, 0, 1073742274, Wake, true, {At(1, 7, 30, 0)}, -1},
        {"a clock set back into the fired minute", true, 7, 30, Wake, true,
         {At(1, 7, 30, 0), At(1, 7, 30, 20), At(1, 7, 29, 50), At(1, 7, 30, 0), At(1, 7, 30, 5)}, 0},
        {"02:30 skipped as the clocks spring forward", true, 2, 30, Wake, true,
         {At(1, 1, 59, 58), At(1, 1, 59, 59), At(1, 3, 0, 0), At(1, 3, 0, 1), At(1, 3, 30, 0)}, 2},
        {"the first redraw after start, past the minute: nothing to catch up", true, 7, 30, Wake, true,
         {At(1, 7, 45, 0), At(1, 7, 45, 1)}, -1},
        {"a zone an hour east, over the alarm minute: not a skipped minute", true, 7, 30, Wake, true,
         {At(1, 7, 10, 0), InNewZone(At(1, 8, 10, 0)), InNewZone(At(1, 8, 10, 1))}, -1},
        {"a zone an hour west: the new zone's 07:30 rings, once", true, 7, 30, Wake, true,
         {At(1, 8, 0, 5), InNewZone(At(1, 7, 0, 6)), InNewZone(At(1, 7, 30, 0)), InNewZone(At(1, 7, 30, 1))}, 2},
    };
    for (const AlarmCase& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        clock->Config.AlarmOn = c.on;
        clock->Config.AlarmHour = c.hour;
        clock->Config.AlarmMinute = c.minute;
        clock->Config.AlarmMes = c.message;
        if (c.wave) OpenWave();

        for (size_t i = 0; i < c.ticks.size(); ++i) {
            const int playsBefore = plays;
            const size_t boxesBefore = boxes.size();
            TickAt(c.ticks[i]);
            const bool fires = static_cast<int>(i) == c.firesAt;
            EXPECT_EQ(plays - playsBefore, fires && c.wave ? 1 : 0) << "redraw " << i;
            EXPECT_EQ(boxes.size() - boxesBefore, fires && !c.message.empty() ? 1u : 0u) << "redraw " << i;
            EXPECT_EQ(clock->LastTime.second, c.ticks[i].second) << "redraw " << i << " ran to its end";
        }
        for (const Box& box : boxes) {
            EXPECT_EQ(box.kind, MessageKind::Custom);
            EXPECT_EQ(box.text, c.message);
            EXPECT_EQ(box.wavePlaying, c.wave) << "the wave starts before the box opens";
        }
    }
}

TEST_F(AlarmTest, FiresOnTheNextDayAndForALaterMinuteTheSameDay)
{
    clock->Config.AlarmHour = 7;
    clock->Config.AlarmMinute = 30;
    clock->Config.AlarmMes = Wake;
    OpenWave();

    TickAt(At(1, 7, 30, 0));
    TickAt(At(1, 7, 30, 30));
    EXPECT_EQ(plays, 1);
    TickAt(At(2, 7, 29, 59));
    TickAt(At(2, 7, 30, 0));
    EXPECT_EQ(plays, 2);
    EXPECT_EQ(boxes.size(), 2u);

    clock->Config.AlarmMinute = 31;  // the dialog confirmed a later minute
    TickAt(At(2, 7, 30, 40));
    EXPECT_EQ(plays, 2);
    TickAt(At(2, 7, 31, 2));
    EXPECT_EQ(plays, 3);
    EXPECT_EQ(boxes.size(), 3u);

    clock->Config.AlarmMinute = 30;  // back to a minute already past: nothing
    TickAt(At(2, 7, 31, 3));
    TickAt(At(2, 7, 32, 0));
    EXPECT_EQ(plays, 3);
    EXPECT_EQ(boxes.size(), 3u);
}

// The clock timer runs with a clock that moves 250 ms at every sample, as at
// an interval of 250 ms; the timer itself runs faster so the test is quick.
// The box stays open (a nested event loop, as a modal box has) until the
// clock has reached 07:30:03.
TEST_F(AlarmTest, TicksGoOnWhileTheBoxIsOpenAndTheAlarmFiresOnce)
{
    clock->Config.AlarmHour = 7;
    clock->Config.AlarmMinute = 30;
    clock->Config.AlarmMes = Wake;
    OpenWave();

    int samples = 0;
    platform::SetLocalTimeSource([&samples] {
        const int ms = 59 * 1000 + 500 + 250 * samples++;  // from 07:29:59.500
        return At(1, 7, static_cast<uint16_t>(29 + ms / 60000), static_cast<uint16_t>(ms / 1000 % 60),
                  static_cast<uint16_t>(ms % 1000));
    });
    auto pump = [this](const std::function<bool()>& done) {
        QElapsedTimer limit;
        limit.start();
        while (!done() && limit.elapsed() < 10000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::msleep(2);
            if (device.IsPlaying()) {
                ++plays;
                device.Stop();
            }
        }
        return done();
    };
    auto reached = [this](uint16_t minute, uint16_t second) {
        return [this, minute, second] { return clock->NowTime.minute == minute && clock->NowTime.second >= second; };
    };

    std::vector<uint16_t> redrawnWhileOpen;
    whileBoxOpen = [&] {
        uint16_t last = clock->LastTime.second;
        EXPECT_TRUE(pump([&] {
            if (clock->LastTime.second != last) redrawnWhileOpen.push_back(last = clock->LastTime.second);
            return reached(30, 3)();
        }));
    };
    clock->ClockTimer->start(25);
    EXPECT_TRUE(pump(reached(30, 5)));
    clock->ClockTimer->stop();

    EXPECT_EQ(plays, 1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, Wake);
    EXPECT_EQ(redrawnWhileOpen, (std::vector<uint16_t>{1, 2, 3}));
    platform::SetLocalTimeSource({});
    whileBoxOpen = {};
}

// After a restart no dialog has opened the stored wave: the alarm opens it
// itself. A wave that cannot be opened leaves the alarm silent: its box says
// why after the message, with the device's text and code and the file.
TEST_F(AlarmTest, OpensTheStoredWaveWhenItFires)
{
    const std::string playable = folder.WriteWave("chime.wav", 2000, 44100);
    const std::string fifo = folder.Path("pipe.wav");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string silent = Wake + "\r\n\r\nアラームの音を鳴らせません。\r\n";
    const struct {
        const char* what;
        std::string wave;
        std::string box;
    } cases[] = {
        {"a playable wave", playable, Wake},
        {"a missing wave", folder.Path("gone.wav"),
         silent + "指定したファイルが見つかりません。パスとファイル名が正しいか確認して下さい。\r\n(ｴﾗｰｺｰﾄﾞ:275)\r\n" +
             folder.Path("gone.wav")},
        {"a FIFO is not read", fifo, silent + "指定したファイルを読み込めません。\r\n(ｴﾗｰｺｰﾄﾞ:348)\r\n" + fifo},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        clock->Config.AlarmHour = 7;
        clock->Config.AlarmMinute = 30;
        clock->Config.AlarmMes = Wake;
        clock->Config.WaveName = c.wave;
        ASSERT_FALSE(device.IsOpen());
        TickAt(At(1, 7, 30, 0));
        const bool opens = c.wave == playable;
        EXPECT_EQ(plays, opens ? 1 : 0);
        EXPECT_EQ(device.IsOpen(), opens);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, c.box);
        EXPECT_EQ(boxes[0].kind, MessageKind::Custom);
    }
}

// With no sound output the alarm is never silent without a word: one box,
// the message and then why, also when there is no message. An output lost
// while the wave plays brings the same box after the message's. The disk
// output, working, receives the sound and no word of failure.
TEST_F(AlarmTest, AnAlarmThatCannotSoundSaysWhy)
{
    const std::string out = folder.Path("out.raw");
    const std::string why = "アラームの音を鳴らせません。\r\n";
    auto reason = [](int code, const std::string& wave) {
        return platform::WaveErrorText(code) + "\r\n(ｴﾗｰｺｰﾄﾞ:" + std::to_string(code) + ")\r\n" + wave;
    };
    const std::string wave = folder.WriteWave("chime.wav", 1000);
    const struct {
        const char* what;
        const char* driver;
        std::string output;
        std::string message;
        std::vector<std::string> boxes;
    } cases[] = {
        {"a driver that fails", "no-such-driver", "", Wake,
         {Wake + "\r\n\r\n" + why + reason(platform::wave_error::DriverNotLoaded, wave)}},
        {"a driver that fails, no message", "no-such-driver", "", "",
         {why + reason(platform::wave_error::DriverNotLoaded, wave)}},
        {"an output lost while playing", "disk", "/dev/full", Wake,
         {Wake, Wake + "\r\n\r\n" + why + reason(platform::wave_error::OutputFailed, wave)}},
        {"an output lost while playing, no message", "disk", "/dev/full", "",
         {why + reason(platform::wave_error::OutputFailed, wave)}},
        {"the disk output", "disk", out, Wake, {Wake}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        ScopedEnvironment driver("SDL_AUDIODRIVER", c.driver);
        ScopedEnvironment output("SDL_DISKAUDIOFILE", c.output);
        clock->Config.AlarmHour = 7;
        clock->Config.AlarmMinute = 30;
        clock->Config.AlarmMes = c.message;
        clock->Config.WaveName = wave;
        platform::SetLocalTimeSource([] { return At(1, 7, 30, 0); });
        EXPECT_NO_THROW(clock->PaintVobi());
        EXPECT_TRUE(RunUntil([&] { return boxes.size() >= c.boxes.size() && !device.IsPlaying(); }));
        EXPECT_FALSE(RunUntil([&] { return boxes.size() > c.boxes.size(); }, 300)) << "nothing more comes";
        std::vector<std::string> texts;
        for (const Box& box : boxes) {
            texts.push_back(box.text);
            EXPECT_EQ(box.kind, MessageKind::Custom);
        }
        EXPECT_EQ(texts, c.boxes);
        if (c.output == out) {
            EXPECT_GE(QFileInfo(QString::fromStdString(out)).size(), qint64(device.Length()));
        }
    }
}

// The dialog chose another file and was cancelled: the alarm plays the stored one.
TEST_F(AlarmTest, PlaysTheStoredWaveNotAnotherOneLeftOpen)
{
    clock->Config.AlarmHour = 7;
    clock->Config.AlarmMinute = 30;
    clock->Config.WaveName = folder.WriteWave("stored.wav", 2000, 44100);
    device.Open(folder.WriteWave("tried.wav", 2000, 44100));
    TickAt(At(1, 7, 30, 0));
    EXPECT_EQ(plays, 1);
    EXPECT_EQ(device.FileName(), clock->Config.WaveName);
    EXPECT_TRUE(boxes.empty());
}

}  // namespace
