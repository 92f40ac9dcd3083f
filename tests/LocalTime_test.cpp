// The system's local time follows a change of the time zone while the program
// runs, and each record tells which zone it was read in. The zone is changed
// here through TZ, which the C library reads as it reads the system's zone
// file; the file itself is replaced in the end-to-end test (zone_e2e.sh).

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "core/system/LocalTime.h"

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
        platform::LocalTimeRecord sample;
        int utcMinute = 0;
        // Taken again when a minute turned meanwhile.
        for (int attempt = 0; attempt < 3; ++attempt) {
            const std::time_t before = std::time(nullptr);
            sample = platform::GetLocalTime();
            const std::time_t after = std::time(nullptr);
            utcMinute = UtcMinuteOfDay(before);
            if (utcMinute == UtcMinuteOfDay(after)) break;
        }
        EXPECT_EQ(sample.hour * 60 + sample.minute, ((utcMinute + c.eastOfUtcMinutes) % 1440 + 1440) % 1440) << c.tz;
        if (previousZone) {
            EXPECT_NE(sample.zone, *previousZone) << c.tz << ": a new zone number";
        }
        EXPECT_EQ(platform::GetLocalTime().zone, sample.zone) << c.tz << ": the zone unchanged, its number too";
        previousZone = sample.zone;
    }
}

#else

TEST(LocalTime, FollowsAChangeOfTheZoneAtTheNextSample)
{
    GTEST_SKIP() << "a test cannot change the system's time zone on Windows; GetLocalTime follows it by itself";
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
