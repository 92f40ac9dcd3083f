// The system's local time follows a change of the time zone while the program
// runs, and each record tells which zone it was read in. The zone is changed
// here through TZ, and through the zone file TZ names, which is replaced and
// rewritten; the system's own file is replaced in the end-to-end test
// (zone_e2e.sh).

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>

#include "core/system/LocalTime.h"
#include "support/TemporaryFolder.h"
#include "support/TestFiles.h"

namespace {

#ifndef _WIN32

// TZ as the test found it, given back at the end.
class ZoneSetting {
public:
    ZoneSetting()
    {
        if (const char* tz = std::getenv("TZ")) saved_ = tz;
    }
    ~ZoneSetting()
    {
        if (saved_) ::setenv("TZ", saved_->c_str(), 1);
        else ::unsetenv("TZ");
        platform::GetLocalTime();
    }
    void Set(const char* tz) { ::setenv("TZ", tz, 1); }

private:
    std::optional<std::string> saved_;
};

int UtcMinuteOfDay(std::time_t t)
{
    std::tm parts{};
    gmtime_r(&t, &parts);
    return parts.tm_hour * 60 + parts.tm_min;
}

// The local minute of the day a sample reads, beside the minute of the day in
// UTC at that moment (taken again when a minute turned meanwhile).
struct Sample {
    platform::LocalTimeRecord record;
    int utcMinute = 0;

    int EastOfUtc() const { return ((record.hour * 60 + record.minute - utcMinute) % 1440 + 1440 + 720) % 1440 - 720; }
};

Sample TakeSample()
{
    Sample sample;
    for (int attempt = 0; attempt < 3; ++attempt) {
        const std::time_t before = std::time(nullptr);
        sample.record = platform::GetLocalTime();
        const std::time_t after = std::time(nullptr);
        sample.utcMinute = UtcMinuteOfDay(before);
        if (sample.utcMinute == UtcMinuteOfDay(after)) break;
    }
    return sample;
}

struct ZoneCase {
    const char* tz;
    int eastOfUtcMinutes;
};

TEST(LocalTime, FollowsAChangeOfTheZoneAtTheNextSample)
{
    ZoneSetting zone;
    const ZoneCase cases[] = {
        {"UTC0", 0}, {"JST-9", 540}, {"NPT-5:45", 345}, {"HST10", -600}, {"UTC0", 0},
    };
    std::optional<uint32_t> previousZone;
    for (const ZoneCase& c : cases) {
        zone.Set(c.tz);
        const Sample sample = TakeSample();
        EXPECT_EQ(sample.EastOfUtc(), c.eastOfUtcMinutes) << c.tz;
        if (previousZone) {
            EXPECT_NE(sample.record.zone, *previousZone) << c.tz << ": a new zone number";
        }
        EXPECT_EQ(platform::GetLocalTime().zone, sample.record.zone) << c.tz << ": the zone unchanged, its number too";
        previousZone = sample.record.zone;
    }
}

// TZ=":/etc/localtime" spares the C library its look at the file on every
// conversion, and TZ may name any zone file: the file is followed all the
// same, replaced by another zone's file or rewritten where it stands, while
// TZ keeps its value.
TEST(LocalTime, FollowsTheZoneFileThatTzNames)
{
    const std::filesystem::path zones = "/usr/share/zoneinfo";
    for (const char* zone : {"Asia/Tokyo", "Asia/Kathmandu", "Etc/GMT+5"})
        if (!std::filesystem::exists(zones / zone)) GTEST_SKIP() << "no zone file " << zone << " (tzdata)";
    const std::string tokyo = ReadFile((zones / "Asia/Tokyo").string());
    const std::string kathmandu = ReadFile((zones / "Asia/Kathmandu").string());
    const std::string minusFive = ReadFile((zones / "Etc/GMT+5").string());

    ZoneSetting zone;
    TemporaryFolder folder;
    ASSERT_TRUE(folder.isValid());
    ScopedEnvironment zoneFolder("TZDIR", folder.path());
    const std::string file = folder.filePath("zone");
    const struct {
        const char* how;
        std::string tz;
    } namings[] = {
        {"a path after a colon", ":" + file},
        {"a path", file},
        {"a name in TZDIR", "zone"},
    };
    for (const auto& naming : namings) {
        WriteFile(file, tokyo);
        zone.Set(naming.tz.c_str());
        const Sample first = TakeSample();
        EXPECT_EQ(first.EastOfUtc(), 540) << naming.how << ": Tokyo";

        // Replaced, as a zone setting replaces /etc/localtime.
        WriteFile(file + ".new", kathmandu);
        ASSERT_EQ(std::rename((file + ".new").c_str(), file.c_str()), 0);
        const Sample replaced = TakeSample();
        EXPECT_EQ(replaced.EastOfUtc(), 345) << naming.how << ": replaced by Kathmandu's file";
        EXPECT_NE(replaced.record.zone, first.record.zone) << naming.how << ": a new zone number";

        // Rewritten where it stands: the same file, new contents.
        WriteFile(file, minusFive);
        const Sample rewritten = TakeSample();
        EXPECT_EQ(rewritten.EastOfUtc(), -300) << naming.how << ": rewritten as UTC-5";
        EXPECT_NE(rewritten.record.zone, replaced.record.zone) << naming.how << ": a new zone number";
        EXPECT_EQ(platform::GetLocalTime().zone, rewritten.record.zone) << naming.how << ": the file unchanged, its number too";
    }
}

#else

TEST(LocalTime, FollowsAChangeOfTheZoneAtTheNextSample)
{
    GTEST_SKIP() << "a test cannot change the system's time zone on Windows; GetLocalTime follows it by itself";
}

TEST(LocalTime, FollowsTheZoneFileThatTzNames)
{
    GTEST_SKIP() << "Windows names its zones in the registry, not through TZ";
}

#endif

TEST(LocalTime, ATestSourceReplacesTheSystemClock)
{
    platform::SetLocalTimeSource([] { return platform::TimeOfDay(7, 30, 5); });
    EXPECT_EQ(platform::GetLocalTime().minute, 30);
    platform::SetLocalTimeSource({});
    const platform::LocalTimeRecord now = platform::GetLocalTime();
    EXPECT_GE(now.year, 2024);
    EXPECT_LE(now.hour, 23);
}

}  // namespace
