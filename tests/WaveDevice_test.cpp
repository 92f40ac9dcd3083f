#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/system/Errors.h"
#include "platform/WaveDevice.h"
#include "support/TemporaryFolder.h"
#include "support/TestFiles.h"
#include "support/WaveFiles.h"

using platform::DeviceError;
using platform::WaveDevice;
namespace wave_error = platform::wave_error;

namespace {

// Lets SDL's thread and the event loop run for a while.
void Idle(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
}

class WaveDeviceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        subscription = device.Subscribe([this](WaveDevice::Event event) { events.push_back(event); });
    }
    void TearDown() override { device.Unsubscribe(subscription); }

    int Count(WaveDevice::Event wanted) const
    {
        int n = 0;
        for (auto event : events) n += event == wanted;
        return n;
    }

    testsupport::WaveFolder folder;
    WaveDevice device;
    std::vector<WaveDevice::Event> events;
    int subscription = 0;
};

}  // namespace

TEST_F(WaveDeviceTest, OpensAValidFileWithoutTouchingTheOutput)
{
    const std::string path = folder.WriteWave("chime.wav", 250);
    device.Open(path);
    EXPECT_TRUE(device.IsOpen());
    EXPECT_FALSE(device.IsPlaying());
    EXPECT_EQ(device.FileName(), path);
    EXPECT_EQ(device.ErrorCode(), 0);
    EXPECT_EQ(device.Length(), 250u * 8 * 2);  // 8000 Hz, 16 bits, mono
    EXPECT_EQ(device.Position(), 0u);
    EXPECT_EQ(events, std::vector{WaveDevice::Event::Opened});

    device.Close();
    EXPECT_FALSE(device.IsOpen());
    EXPECT_EQ(device.ErrorCode(), 0);
    EXPECT_EQ(events.back(), WaveDevice::Event::Closed);
}

TEST_F(WaveDeviceTest, FormatsSdlDecodes)
{
    const struct { int rate, bits, channels; } formats[] = {{8000, 8, 1}, {22050, 16, 2}, {44100, 16, 1}};
    for (const auto& f : formats) {
        device.Open(folder.WriteWave("f.wav", 100, f.rate, f.bits, f.channels));
        EXPECT_EQ(device.Length(), static_cast<size_t>(f.rate / 10 * f.bits / 8 * f.channels)) << f.rate << "/" << f.bits;
    }
}

TEST_F(WaveDeviceTest, RefusedFilesCarryCodeAndText)
{
    std::vector<uint8_t> header = testsupport::WaveBytes(100);
    std::vector<uint8_t> shortHeader(header.begin(), header.begin() + 20);
    std::vector<uint8_t> noData(header.begin(), header.begin() + 36);
    std::vector<uint8_t> notPcm = header;
    notPcm[20] = 0x55;  // MPEG, which SDL does not decode
    const std::string fifo = folder.Path("pipe.wav");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const struct { std::string name; std::string path; int code; } cases[] = {
        {"missing", folder.Path("nowhere.wav"), wave_error::FileNotFound},
        {"empty name", "", wave_error::FileNotFound},
        {"text", folder.WriteText("readme.wav", "これは音ではありません\n"), wave_error::InvalidFile},
        {"zero bytes", folder.WriteBytes("zero.wav", {}), wave_error::InvalidFile},
        {"header cut", folder.WriteBytes("cut.wav", shortHeader), wave_error::InvalidFile},
        {"no data chunk", folder.WriteBytes("nodata.wav", noData), wave_error::InvalidFile},
        {"not PCM", folder.WriteBytes("mpeg.wav", notPcm), wave_error::InvalidFile},
        {"folder", folder.Path(""), wave_error::FileRead},
        // Neither is read: a FIFO would wait for a writer, a device never end.
        {"FIFO", fifo, wave_error::FileRead},
        {"character device", "/dev/zero", wave_error::FileRead},
    };
    for (const auto& c : cases) {
        try {
            device.Open(c.path);
            ADD_FAILURE() << c.name << " opened";
        } catch (const DeviceError& error) {
            EXPECT_EQ(error.code(), c.code) << c.name;
            EXPECT_EQ(error.what(), platform::WaveErrorText(c.code)) << c.name;
        }
        EXPECT_EQ(device.ErrorCode(), c.code) << c.name;
        EXPECT_EQ(device.ErrorText(), platform::WaveErrorText(c.code)) << c.name;
        EXPECT_EQ(device.FileName(), c.path) << c.name;
        EXPECT_FALSE(device.IsOpen()) << c.name;
    }
    EXPECT_EQ(platform::WaveErrorText(wave_error::FileNotFound),
              "指定したファイルが見つかりません。パスとファイル名が正しいか確認して下さい。");
    EXPECT_EQ(platform::WaveErrorText(wave_error::InvalidFile), "指定したファイルは Wave ファイルではないか、再生できない形式です。");
}

TEST_F(WaveDeviceTest, DataShorterThanItsHeaderSaysDoesNotCrash)
{
    std::vector<uint8_t> bytes = testsupport::WaveBytes(500);
    bytes.resize(44 + 101);  // the header promises 8000 bytes of samples; an odd byte ends it
    try {
        device.Open(folder.WriteBytes("truncated.wav", bytes));
    } catch (const DeviceError& error) {
        EXPECT_EQ(error.code(), wave_error::InvalidFile);
        return;
    }
    EXPECT_LE(device.Length(), 101u);
    device.Play();
    EXPECT_TRUE(RunUntil([&] { return Count(WaveDevice::Event::Ended) == 1; }));
}

TEST_F(WaveDeviceTest, SilentFileEndsAtOnce)
{
    device.Open(folder.WriteWave("silent.wav", 0));
    EXPECT_EQ(device.Length(), 0u);
    device.Play();
    EXPECT_TRUE(RunUntil([&] { return Count(WaveDevice::Event::Ended) == 1; }));
    EXPECT_FALSE(device.IsPlaying());
}

TEST_F(WaveDeviceTest, FailedOpenLeavesNothingOpen)
{
    device.Open(folder.WriteWave("a.wav", 100));
    EXPECT_THROW(device.Open(folder.Path("missing.wav")), DeviceError);
    EXPECT_FALSE(device.IsOpen());
    EXPECT_EQ(events, (std::vector{WaveDevice::Event::Opened, WaveDevice::Event::Closed}));
}

TEST_F(WaveDeviceTest, CommandsOnANeverOpenedDeviceRaise)
{
    const std::function<void()> commands[] = {[this] { device.Play(); }, [this] { device.Stop(); }};
    for (const auto& command : commands) {
        try {
            command();
            ADD_FAILURE() << "no error";
        } catch (const DeviceError& error) {
            EXPECT_STREQ(error.what(), "MCI ﾃﾞﾊﾞｲｽがありません");
            EXPECT_EQ(error.code(), wave_error::NoDevice);
        }
    }
    device.Close();  // nothing open: nothing happens
    EXPECT_EQ(device.ErrorCode(), 0);
    EXPECT_TRUE(events.empty());
}

TEST_F(WaveDeviceTest, StopKeepsThePositionAndPlayGoesOnFromThere)
{
    device.Open(folder.WriteWave("long.wav", 3000));
    device.Play();
    EXPECT_TRUE(device.IsPlaying());
    ASSERT_TRUE(RunUntil([&] { return device.Position() > 0; }));
    device.Stop();
    EXPECT_FALSE(device.IsPlaying());
    const size_t stoppedAt = device.Position();
    EXPECT_LT(stoppedAt, device.Length());
    Idle(300);
    EXPECT_EQ(device.Position(), stoppedAt);

    device.Play();
    EXPECT_GE(device.Position(), stoppedAt);
    ASSERT_TRUE(RunUntil([&] { return device.Position() > stoppedAt; }));
    device.Stop();
    EXPECT_EQ(Count(WaveDevice::Event::Ended), 0);
}

TEST_F(WaveDeviceTest, EndIsNotifiedOnTheEventLoopAndPlayRewinds)
{
    device.Open(folder.WriteWave("short.wav", 600));
    device.Play();
    ASSERT_TRUE(RunUntil([&] { return Count(WaveDevice::Event::Ended) == 1; }));
    EXPECT_FALSE(device.IsPlaying());
    EXPECT_EQ(device.Position(), device.Length());

    device.Play();  // from the end: starts again from the beginning
    EXPECT_TRUE(device.IsPlaying());
    device.Stop();
    EXPECT_LT(device.Position(), device.Length());
    device.Play();
    ASSERT_TRUE(RunUntil([&] { return Count(WaveDevice::Event::Ended) == 2; }));
}

TEST_F(WaveDeviceTest, StoppedOrClosedSoundSendsNoEndNotice)
{
    device.Open(folder.WriteWave("blip.wav", 20));
    device.Play();
    QThread::msleep(100);  // SDL's thread may reach the end before Stop
    device.Stop();
    Idle(300);
    EXPECT_EQ(Count(WaveDevice::Event::Ended), 0);

    device.Play();
    QThread::msleep(100);
    device.Close();
    Idle(300);
    EXPECT_EQ(Count(WaveDevice::Event::Ended), 0);
    EXPECT_FALSE(device.IsPlaying());
}

// The end is posted to the GUI thread; a device gone before that thread
// takes it must not be reached.
TEST_F(WaveDeviceTest, EndPostedToADeviceSinceDestroyedIsDropped)
{
    int endsHeard = 0;
    {
        WaveDevice doomed;
        doomed.Subscribe([&](WaveDevice::Event event) { endsHeard += event == WaveDevice::Event::Ended; });
        doomed.Open(folder.WriteWave("brief.wav", 20));
        doomed.Play();
        QThread::msleep(300);  // SDL's thread reaches the end and posts it; no event loop runs
    }
    Idle(200);
    EXPECT_EQ(endsHeard, 0);
}

TEST_F(WaveDeviceTest, PlayWhilePlayingGoesOn)
{
    device.Open(folder.WriteWave("long.wav", 3000));
    device.Play();
    ASSERT_TRUE(RunUntil([&] { return device.Position() > 0; }));
    const size_t reached = device.Position();
    device.Play();
    EXPECT_GE(device.Position(), reached);
    device.Close();
}

// A sound that cannot be heard ends its play, says why in the last error,
// tells the views (Failed) and the caller of the Play that started it, once:
// at once when the output cannot be reached, later when it is lost while
// playing (SDL's disk output writing into a full device).
TEST_F(WaveDeviceTest, ASoundThatCannotBeHeardEndsAndSaysWhy)
{
    const struct {
        const char* what;
        const char* driver;
        const char* output;  // SDL_DISKAUDIOFILE
        bool failsAtOnce;
        int code;
    } cases[] = {
        {"a driver that cannot start", "no-such-driver", "", true, wave_error::DriverNotLoaded},
        {"an output lost while playing", "disk", "/dev/full", false, wave_error::OutputFailed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedEnvironment driver("SDL_AUDIODRIVER", c.driver);
        ScopedEnvironment output("SDL_DISKAUDIOFILE", c.output);
        events.clear();
        device.Open(folder.WriteWave("chime.wav", 2000));
        EXPECT_TRUE(device.IsOpen()) << "a valid file opens without a sound output";
        for (int attempt = 1; attempt <= 2; ++attempt) {  // the next Play tries the output afresh
            SCOPED_TRACE(attempt);
            int failures = 0;
            EXPECT_NO_THROW(device.Play([&] {
                ++failures;
                EXPECT_FALSE(device.IsPlaying());
                EXPECT_EQ(events.back(), WaveDevice::Event::Failed) << "the views hear of it first";
            }));
            EXPECT_EQ(failures, c.failsAtOnce ? 1 : 0);
            ASSERT_TRUE(RunUntil([&] { return failures > 0; }));
            Idle(200);
            EXPECT_EQ(failures, 1);
            EXPECT_FALSE(device.IsPlaying());
            EXPECT_EQ(device.ErrorCode(), c.code);
            EXPECT_EQ(device.ErrorText(), platform::WaveErrorText(c.code));
            EXPECT_EQ(Count(WaveDevice::Event::Failed), attempt);
            EXPECT_EQ(Count(WaveDevice::Event::Ended), 0);
            EXPECT_LT(device.Position(), device.Length()) << "not played through into nothing";
        }
        EXPECT_NO_THROW(device.Stop());
        EXPECT_EQ(device.ErrorCode(), 0);
        device.Close();
    }
    EXPECT_EQ(platform::WaveErrorText(wave_error::DriverNotLoaded), "サウンド出力のドライバを読み込めません。");
    EXPECT_EQ(platform::WaveErrorText(wave_error::OutputFailed),
              "サウンド出力デバイスで問題が発生し、再生を続けられません。デバイスが接続され、正しく動作しているか確認して下さい。");
}

// A Play while the sound plays leaves it playing; its failure still goes to
// the caller that started it, and a stopped sound's caller hears nothing.
TEST_F(WaveDeviceTest, OnlyTheCallerOfTheRunningPlayHearsOfItsFailure)
{
    ScopedEnvironment driver("SDL_AUDIODRIVER", "disk");
    ScopedEnvironment output("SDL_DISKAUDIOFILE", "/dev/full");
    device.Open(folder.WriteWave("chime.wav", 2000));
    std::vector<std::string> told;
    device.Play([&] { told.push_back("first"); });
    device.Play([&] { told.push_back("second"); });
    ASSERT_TRUE(RunUntil([&] { return !told.empty(); }));
    Idle(200);
    EXPECT_EQ(told, std::vector<std::string>{"first"});

    told.clear();
    device.Play([&] { told.push_back("stopped"); });
    device.Stop();
    Idle(300);
    EXPECT_TRUE(told.empty());
    device.Close();
}

TEST_F(WaveDeviceTest, DiskDriverReceivesTheSamplesOnlyWhilePlaying)
{
    const std::string out = folder.Path("out.raw");
    ScopedEnvironment driver("SDL_AUDIODRIVER", "disk");
    ScopedEnvironment file("SDL_DISKAUDIOFILE", out);
    device.Open(folder.WriteWave("chime.wav", 300));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(out)));  // opening alone writes nothing
    device.Play();
    ASSERT_EQ(device.ErrorCode(), 0);
    ASSERT_TRUE(RunUntil([&] { return Count(WaveDevice::Event::Ended) == 1; }));
    const qint64 written = QFileInfo(QString::fromStdString(out)).size();
    EXPECT_GE(written, static_cast<qint64>(device.Length()));
    Idle(300);
    EXPECT_EQ(QFileInfo(QString::fromStdString(out)).size(), written);  // the output closed at the end
    device.Close();
}

// A sound at a few hertz plays at the lowest output rate: an output at its
// own rate would fill each buffer of 2048 samples for minutes (34 at 1 Hz),
// and its close would wait for that. It plays to its end like any other,
// into the disk driver, and closes while playing.
TEST_F(WaveDeviceTest, SoundAtAVeryLowRatePlaysAtTheLowestOutputRate)
{
    const std::string out = folder.Path("out.raw");
    ScopedEnvironment driver("SDL_AUDIODRIVER", "disk");
    ScopedEnvironment file("SDL_DISKAUDIOFILE", out);
    const struct { int rate, milliseconds; } sounds[] = {{1, 2000}, {100, 1000}, {400, 1000}};
    for (const auto& sound : sounds) {
        SCOPED_TRACE(sound.rate);
        events.clear();
        device.Open(folder.WriteWave("low.wav", sound.milliseconds, sound.rate));
        // As long at 8000 Hz, 16 bits, mono, give or take the resampler's edge.
        const double bytes = sound.milliseconds / 1000.0 * platform::kLowestOutputRate * 2;
        EXPECT_NEAR(double(device.Length()), bytes, 0.02 * platform::kLowestOutputRate * 2);
        EXPECT_EQ(device.Length() % 2, 0u);
        device.Play();
        ASSERT_EQ(device.ErrorCode(), 0);
        ASSERT_TRUE(RunUntil([&] { return Count(WaveDevice::Event::Ended) == 1; }));
        device.Play();  // and closed in the middle
        ASSERT_TRUE(RunUntil([&] { return device.Position() > 0; }));
        device.Close();
        EXPECT_FALSE(device.IsOpen());
        EXPECT_EQ(device.ErrorCode(), 0);
    }
}

// A file larger than any alarm needs is refused before it is read: SDL
// would decode it whole, on the GUI thread.
TEST_F(WaveDeviceTest, FileLargerThanAnyAlarmNeedsIsRefusedUnread)
{
    std::vector<uint8_t> header = testsupport::WaveBytes(0);
    const std::string path = folder.WriteBytes("huge.wav", header);
    // Sparse: a gigabyte of samples on disk costs nothing here.
    std::filesystem::resize_file(path, std::uintmax_t(1) << 30);
    for (const std::uintmax_t size : {std::uintmax_t(1) << 30, std::uintmax_t(platform::kMaxWaveBytes) + 1}) {
        std::filesystem::resize_file(path, size);
        EXPECT_THROW(device.Open(path), DeviceError) << size;
        EXPECT_EQ(device.ErrorCode(), wave_error::TooLarge) << size;
        EXPECT_FALSE(device.IsOpen());
    }
    EXPECT_EQ(platform::WaveErrorText(wave_error::TooLarge),
              "指定した Wave ファイルは大きすぎます。アラームの音に使えるのは 64 MB（CD の音質で約 6 分）までです。");
    // At the limit it is read (and found no wave, its header saying no samples).
    std::filesystem::resize_file(path, platform::kMaxWaveBytes);
    try {
        device.Open(path);
    } catch (const DeviceError&) {
    }
    EXPECT_NE(device.ErrorCode(), wave_error::TooLarge);
}

// The dialog's player, the alarm and the program end each ask for the
// device anew: what one of them opens, plays or closes, the others see.
TEST(TheWaveDevice, WhatOneCallerOpensAndPlaysTheOthersSee)
{
    testsupport::WaveFolder folder;
    std::vector<WaveDevice::Event> seen;
    const int id = platform::TheWaveDevice().Subscribe([&seen](WaveDevice::Event event) { seen.push_back(event); });
    EXPECT_FALSE(platform::TheWaveDevice().IsOpen()) << "nothing opened behind the user's back";
    const std::string path = folder.WriteWave("shared.wav", 3000);
    platform::TheWaveDevice().Open(path);
    EXPECT_EQ(platform::TheWaveDevice().FileName(), path);
    platform::TheWaveDevice().Play();
    EXPECT_TRUE(platform::TheWaveDevice().IsPlaying());
    platform::TheWaveDevice().Stop();
    EXPECT_FALSE(platform::TheWaveDevice().IsPlaying());
    platform::TheWaveDevice().Close();
    EXPECT_FALSE(platform::TheWaveDevice().IsOpen());
    EXPECT_EQ(seen, (std::vector{WaveDevice::Event::Opened, WaveDevice::Event::Closed}));
    platform::TheWaveDevice().Unsubscribe(id);
}
