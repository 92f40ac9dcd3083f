// The tick scheduler across a resume or a step of the wall clock: a clock that
// sleeps from minute to minute wakes at once and plans the next minute from
// the new time; a running timer is aligned again at once; a stopped one stays
// stopped. Then the clock window itself: with the hands moving once a minute,
// a resume that jumps over the alarm minute before the first tick shows the
// new time at once and rings. No test may set the system's clock: the step is
// stood in by platform::WakeAsIfTheClockWasSet and the window's local time by
// the fixture's.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/TickScheduler.h"
#include "core/store/VobiControlRegistry.h"
#include "picture/VobiGraph.h"
#include "platform/WallClockWake.h"
#include "support/ClockFixture.h"
#include "support/PixelCompare.h"
#include "support/TestFiles.h"

using namespace std::chrono;

namespace {

// A scheduler on its own, counting its ticks.
struct Ticking {
    explicit Ticking(bool changesWithinMinute) : moves(changesWithinMinute) {}
    QObject owner;
    int ticks = 0;
    bool moves;
    TickScheduler scheduler{owner, [this] { ++ticks; }, [this] { return moves; }};
};

#ifdef __linux__
// Seconds left of the process's armed real-time timers, as the kernel shows
// them in /proc ("it_value: (seconds, nanoseconds)").
std::vector<double> ArmedTimersLeft()
{
    std::vector<double> left;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        if (std::filesystem::read_symlink(entry.path(), error).string() != "anon_inode:[timerfd]") continue;
        std::istringstream info(ReadFile("/proc/self/fdinfo/" + entry.path().filename().string()));
        for (std::string line; std::getline(info, line);) {
            long long seconds = 0, nanoseconds = 0;
            if (std::sscanf(line.c_str(), "it_value: (%lld, %lld)", &seconds, &nanoseconds) == 2 &&
                (seconds || nanoseconds))
                left.push_back(double(seconds) + double(nanoseconds) / 1e9);
        }
    }
    return left;
}

double WallSeconds() { return duration<double>(system_clock::now().time_since_epoch()).count(); }
#endif

}  // namespace

TEST(TickScheduler, SleepingFromMinuteToMinuteAStepOfTheClockTicksAtOnceAndPlansTheNextMinute)
{
    Ticking clock(false);
    clock.scheduler.SetInterval(1000);
    clock.scheduler.Enable();
    ASSERT_TRUE(clock.scheduler.SleepsUntilNextMinute());
    EXPECT_EQ(clock.ticks, 0);

#ifdef __linux__
    // The wake-up waits on the wall clock for the middle of the first second
    // of the next minute.
    const double before = WallSeconds();
    const std::vector<double> left = ArmedTimersLeft();
    const double after = WallSeconds();
    ASSERT_EQ(left.size(), 1u) << "one wake-up, no timer in between";
    EXPECT_LE(left[0], 60.0);
    const double earliest = before + left[0], latest = after + left[0];
    const double place = std::floor(latest / 60) * 60 + 0.5;
    EXPECT_TRUE(place >= earliest - 0.01 && place <= latest + 0.01)
        << "wakes at " << std::fmod(earliest, 60) << " s into a minute";
#endif

    platform::WakeAsIfTheClockWasSet();
    EXPECT_EQ(clock.ticks, 1) << "a resume or a step draws at once";
    EXPECT_TRUE(clock.scheduler.SleepsUntilNextMinute());
    EXPECT_TRUE(clock.scheduler.Planned());
    platform::WakeAsIfTheClockWasSet();
    EXPECT_EQ(clock.ticks, 2) << "the next minute was planned again";
}

TEST(TickScheduler, ARunningTimerIsAlignedAgainAtOnceAfterAStep)
{
    // A timer slower than a minute would tick next in two minutes; after a
    // step it ticks within the second, at its place (the test's limit is
    // ten seconds: far below two minutes, not a measure of speed).
    Ticking clock(false);
    clock.scheduler.SetInterval(120000);
    clock.scheduler.Enable();
    ASSERT_FALSE(clock.scheduler.SleepsUntilNextMinute());
    ASSERT_TRUE(clock.scheduler.Timer()->isActive());
    // Its own start aligns it: that tick first.
    ASSERT_TRUE(RunUntil([&] { return clock.ticks == 1; }));

    platform::WakeAsIfTheClockWasSet();
    EXPECT_TRUE(RunUntil([&] { return clock.ticks == 2; }));
    EXPECT_TRUE(clock.scheduler.Timer()->isActive());
    EXPECT_EQ(clock.scheduler.Timer()->interval(), 120000);
    // And it keeps watching for the next step.
    platform::WakeAsIfTheClockWasSet();
    EXPECT_TRUE(RunUntil([&] { return clock.ticks == 3; }));
}

TEST(TickScheduler, StoppedTicksStayStoppedAcrossAStep)
{
    Ticking notEnabled(false), zeroInterval(true);
    zeroInterval.scheduler.SetInterval(0);
    zeroInterval.scheduler.Enable();
    // The wake-ups are called at once, not queued.
    platform::WakeAsIfTheClockWasSet();
    EXPECT_EQ(notEnabled.ticks, 0);
    EXPECT_EQ(zeroInterval.ticks, 0);
    EXPECT_FALSE(zeroInterval.scheduler.Planned());
}

using ClockAcrossAResume = ClockFixture;

TEST_F(ClockAcrossAResume, HandsOnceAMinuteShowTheNewTimeAtOnceAndTheSkippedAlarmRings)
{
    {
        auto first = CreateClock();
        first->Config.SecondHand = false;
        first->Config.SmoothMove = false;
        first->Config.AlarmOn = true;
        first->Config.AlarmHour = 7;
        first->Config.AlarmMinute = 30;
        first->Config.AlarmMes = "七時半です";
        first->close();
    }
    shown.clear();

    // Started at 07:29:10 and suspended before its first tick; the machine
    // resumes at 07:35:10.
    now = platform::TimeOfDay(7, 29, 10, 300);
    auto clock = CreateClock();
    ASSERT_TRUE(shown.empty());
    ASSERT_TRUE(clock->SleepsUntilNextMinute());
    now = platform::TimeOfDay(7, 35, 10, 300);
    platform::WakeAsIfTheClockWasSet();
    QCoreApplication::processEvents();

    EXPECT_EQ(clock->NowTime.minute, 35) << "the resume drew at once";
    THandBuffer expected;
    expected.MatchFace(clock->FaceBuffer);
    expected.CopyFrom(clock->FaceBuffer);
    expected.DrawHands(7, 35, 10, clock->Config);
    EXPECT_EQ(DifferentPixels(clock->HandBuffer.Image(), expected.Image()), 0) << "the face shows 07:35";
    ASSERT_EQ(shown.size(), 1u) << "the alarm minute the resume jumped over rings";
    EXPECT_EQ(shown[0].text, "七時半です");
    EXPECT_TRUE(clock->TickPlanned());
    clock->close();
}
