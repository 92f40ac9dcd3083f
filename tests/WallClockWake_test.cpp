// The wake-up at a time of the wall clock: it comes at that time, not before;
// a new time replaces the one planned and a cancelled one never comes; on
// Linux it is a timer on the real-time clock that a step of the clock ends
// (what the kernel holds for it is read back from /proc, since no test may set
// the system's clock), and a step of the clock, as tests stand it in, wakes
// whatever is planned, once.

#include <gtest/gtest.h>

#include <QObject>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>

#include "platform/WallClockWake.h"
#include "support/TestFiles.h"

using namespace std::chrono;
using platform::WallClockWake;

namespace {

// A wake-up and when it came.
struct Watched {
    QObject owner;
    int wakes = 0;
    std::optional<system_clock::time_point> lastWake;
    WallClockWake wake{owner, [this] {
                           ++wakes;
                           lastWake = system_clock::now();
                       }};
};

#ifdef __linux__

// The process's timers on file descriptors: descriptor -> what the kernel
// shows of it (clockid, settime flags, it_value).
std::map<int, std::map<std::string, std::string>> Timerfds()
{
    std::map<int, std::map<std::string, std::string>> timers;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        if (std::filesystem::read_symlink(entry.path(), error).string() != "anon_inode:[timerfd]") continue;
        std::istringstream info(ReadFile("/proc/self/fdinfo/" + entry.path().filename().string()));
        auto& fields = timers[std::stoi(entry.path().filename().string())];
        for (std::string line; std::getline(info, line);) {
            const size_t colon = line.find(':');
            if (colon == std::string::npos) continue;
            const size_t value = line.find_first_not_of(" \t", colon + 1);
            fields[line.substr(0, colon)] = value == std::string::npos ? std::string() : line.substr(value);
        }
    }
    return timers;
}

// The one timer descriptor made since `before`.
std::map<std::string, std::string> NewTimer(const std::set<int>& before)
{
    for (const auto& [fd, fields] : Timerfds())
        if (!before.count(fd)) return fields;
    return {};
}

std::set<int> TimerfdNumbers()
{
    std::set<int> numbers;
    for (const auto& entry : Timerfds()) numbers.insert(entry.first);
    return numbers;
}

// Seconds left of a timer as the kernel shows it: "(seconds, nanoseconds)".
double SecondsLeft(const std::map<std::string, std::string>& timer)
{
    const auto found = timer.find("it_value");
    if (found == timer.end()) return -1;
    long long seconds = 0, nanoseconds = 0;
    if (std::sscanf(found->second.c_str(), "(%lld, %lld)", &seconds, &nanoseconds) != 2) return -1;
    return double(seconds) + double(nanoseconds) / 1e9;
}

#endif

}  // namespace

TEST(WallClockWake, WakesAtTheTimeNotBeforeAndOnce)
{
    Watched watched;
    const system_clock::time_point when = system_clock::now() + milliseconds(200);
    watched.wake.At(when);
    ASSERT_TRUE(RunUntil([&] { return watched.wakes > 0; }));
    EXPECT_GE(*watched.lastWake, when);

    // A time already past wakes at once; the first wake-up does not come again.
    Watched past;
    past.wake.At(system_clock::now() - hours(1));
    ASSERT_TRUE(RunUntil([&] { return past.wakes > 0; }));
    EXPECT_EQ(watched.wakes, 1);
    EXPECT_EQ(past.wakes, 1);
}

TEST(WallClockWake, ANewTimeReplacesThePlannedOneAndACancelledOneNeverComes)
{
    Watched replaced, cancelled, witness;
    const system_clock::time_point start = system_clock::now();
    replaced.wake.At(start + milliseconds(100));
    replaced.wake.At(start + milliseconds(300));
    cancelled.wake.At(start + milliseconds(100));
    cancelled.wake.Cancel();
    witness.wake.At(start + milliseconds(500));

    ASSERT_TRUE(RunUntil([&] { return witness.wakes > 0; }));
    EXPECT_EQ(replaced.wakes, 1);
    EXPECT_GE(*replaced.lastWake, start + milliseconds(300));
    EXPECT_EQ(cancelled.wakes, 0);
}

TEST(WallClockWake, AStepOfTheClockWakesWhatIsPlannedOnce)
{
    Watched atTime, onStepOnly, cancelled, neverPlanned;
    atTime.wake.At(system_clock::now() + hours(1));
    onStepOnly.wake.WhenClockSet();
    cancelled.wake.At(system_clock::now() + hours(1));
    cancelled.wake.Cancel();

    platform::WakeAsIfTheClockWasSet();
    EXPECT_EQ(atTime.wakes, 1);
    EXPECT_EQ(onStepOnly.wakes, 1);
    EXPECT_EQ(cancelled.wakes, 0);
    EXPECT_EQ(neverPlanned.wakes, 0);

    // Each wake-up is spent: the next step wakes only what is planned again.
    atTime.wake.At(system_clock::now() + hours(1));
    platform::WakeAsIfTheClockWasSet();
    EXPECT_EQ(atTime.wakes, 2);
    EXPECT_EQ(onStepOnly.wakes, 1);
}

#ifdef __linux__

TEST(WallClockWake, OnLinuxIsARealTimeTimerThatAStepOfTheClockEnds)
{
    const std::set<int> before = TimerfdNumbers();
    Watched watched;
    EXPECT_TRUE(watched.wake.SeesClockSteps());
    const std::map<std::string, std::string> unarmed = NewTimer(before);
    ASSERT_FALSE(unarmed.empty()) << "no timer descriptor was made";
    EXPECT_EQ(unarmed.at("clockid"), "0") << "CLOCK_REALTIME";

    // "settime flags" 3: TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET.
    watched.wake.At(system_clock::now() + seconds(42));
    const auto atTime = NewTimer(before);
    EXPECT_EQ(atTime.at("settime flags"), "03");
    EXPECT_GT(SecondsLeft(atTime), 40);
    EXPECT_LE(SecondsLeft(atTime), 42);

    watched.wake.WhenClockSet();
    const auto onStep = NewTimer(before);
    EXPECT_EQ(onStep.at("settime flags"), "03");
    EXPECT_GT(SecondsLeft(onStep), 24 * 3600) << "no wake-up but a step of the clock comes first";

    watched.wake.Cancel();
    EXPECT_EQ(SecondsLeft(NewTimer(before)), 0) << "disarmed";
    EXPECT_EQ(watched.wakes, 0);
}

#endif
