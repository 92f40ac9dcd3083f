#include "LocalTime.h"

#include <optional>
#include <utility>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cwchar>
#else
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>
#endif

#include "Replaceable.h"

namespace platform {

namespace {

#ifdef _WIN32

// The system's zone as Windows names it; the offset of its standard time
// tells a zone apart whose name stayed while its rules were changed.
struct ZoneIdentity {
    LONG bias = 0;
    BOOLEAN noDaylightSaving = FALSE;
    WCHAR key[128] = {};

    bool operator==(const ZoneIdentity& other) const
    {
        return bias == other.bias && noDaylightSaving == other.noDaylightSaving && std::wcscmp(key, other.key) == 0;
    }
};

ZoneIdentity CurrentZone()
{
    DYNAMIC_TIME_ZONE_INFORMATION info{};
    ::GetDynamicTimeZoneInformation(&info);
    ZoneIdentity zone;
    zone.bias = info.Bias;
    zone.noDaylightSaving = info.DynamicDaylightTimeDisabled;
    std::wcsncpy(zone.key, info.TimeZoneKeyName, 127);
    return zone;
}

#else

// Where the C library takes the zone from: TZ when it is set, otherwise the
// system's zone file, which is replaced when the zone changes. TZ names a zone
// file too, more often than not (":/etc/localtime", "Europe/Paris"), and that
// file is followed as the system's is. Its identity and change time tell a
// new zone without reading the file.
struct ZoneIdentity {
    std::optional<std::string> tz;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = -1;
    long long modifiedSeconds = 0;
    long modifiedNanoseconds = 0;

    bool operator==(const ZoneIdentity&) const = default;
};

constexpr const char* SystemZoneFile = "/etc/localtime";

// The file the C library reads for a TZ value, as the GNU C library finds it:
// a leading colon dropped, an empty value meaning UTC, a relative name under
// TZDIR or the system's zone folder. A zone written out as rules ("JST-9")
// names a file that does not exist, and nothing is followed.
std::string ZoneFileOf(std::string tz)
{
    if (!tz.empty() && tz.front() == ':') tz.erase(0, 1);
    if (tz.empty()) tz = "Universal";
    if (tz.front() == '/') return tz;
    const char* folder = std::getenv("TZDIR");
    return std::string(folder && *folder ? folder : "/usr/share/zoneinfo") + "/" + tz;
}

ZoneIdentity CurrentZone()
{
    ZoneIdentity zone;
    std::string file = SystemZoneFile;
    if (const char* tz = std::getenv("TZ")) {
        zone.tz = tz;
        file = ZoneFileOf(tz);
    }
    struct stat status {};
    if (::stat(file.c_str(), &status) == 0) {
        zone.device = status.st_dev;
        zone.inode = status.st_ino;
        zone.size = status.st_size;
        zone.modifiedSeconds = status.st_mtim.tv_sec;
        zone.modifiedNanoseconds = status.st_mtim.tv_nsec;
    }
    return zone;
}

// Makes the C library read its zone again. Without TZ it looks at the system's
// file itself on every tzset. With TZ it reads nothing while TZ keeps its
// value, whatever became of the file it names: TZ is set to a zone that names
// no file for one tzset, and back. TZ is set already, so the C library only
// swaps the variable's text (and keeps the old one), which a look at the
// environment from another thread survives.
void ReadZoneAgain(const ZoneIdentity& zone)
{
    if (zone.tz && zone.size >= 0) {
        const std::string tz = *zone.tz;
        ::setenv("TZ", tz == "UTC0" ? "GMT0" : "UTC0", 1);
        ::tzset();
        ::setenv("TZ", tz.c_str(), 1);
    }
    ::tzset();
}

#endif

// The number of the system's zone at this moment. One look at where the zone
// comes from per call; on POSIX systems the C library reads its zone again
// only when that has changed, so that the next conversion uses it.
uint32_t FollowZone()
{
    static std::optional<ZoneIdentity> seen;
    static uint32_t number = 0;
    ZoneIdentity current = CurrentZone();
    if (seen && *seen == current) return number;
    if (seen) ++number;
#ifndef _WIN32
    ReadZoneAgain(current);
#endif
    seen = std::move(current);
    return number;
}

#ifdef _WIN32

LocalTimeRecord SystemLocalTime()
{
    // Windows' local time follows a new zone by itself; the zone is read on
    // both sides of it, so that the time and its zone number always agree.
    SYSTEMTIME now{};
    uint32_t zone = FollowZone();
    for (int attempt = 0; attempt < 3; ++attempt) {
        ::GetLocalTime(&now);
        const uint32_t after = FollowZone();
        if (after == zone) break;
        zone = after;
    }
    return {now.wYear, now.wMonth, now.wDayOfWeek, now.wDay, now.wHour, now.wMinute,
            // A leap second is not among the clock's seconds.
            static_cast<uint16_t>(now.wSecond > 59 ? 59 : now.wSecond), now.wMilliseconds, zone};
}

#else

LocalTimeRecord SystemLocalTime()
{
    const uint32_t zone = FollowZone();
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm parts{};
    localtime_r(&seconds, &parts);
    LocalTimeRecord record;
    record.year = static_cast<uint16_t>(parts.tm_year + 1900);
    record.month = static_cast<uint16_t>(parts.tm_mon + 1);
    record.dayOfWeek = static_cast<uint16_t>(parts.tm_wday);
    record.day = static_cast<uint16_t>(parts.tm_mday);
    record.hour = static_cast<uint16_t>(parts.tm_hour);
    record.minute = static_cast<uint16_t>(parts.tm_min);
    // A leap second shows as 60 in some C libraries; the clock has no such mark.
    record.second = static_cast<uint16_t>(parts.tm_sec > 59 ? 59 : parts.tm_sec);
    record.milliseconds = static_cast<uint16_t>(millis < 0 ? 0 : millis);
    record.zone = zone;
    return record;
}

#endif

Replaceable<LocalTimeRecord()>& Source()
{
    static Replaceable<LocalTimeRecord()> source(SystemLocalTime);
    return source;
}

}  // namespace

LocalTimeRecord GetLocalTime() { return Source()(); }

void SetLocalTimeSource(LocalTimeSource source) { Source().Set(std::move(source)); }

LocalTimeRecord TimeOfDay(uint16_t hour, uint16_t minute, uint16_t second, uint16_t milliseconds)
{
    LocalTimeRecord record;
    record.year = 2026;
    record.month = 1;
    record.day = 1;
    record.dayOfWeek = 4;
    record.hour = hour;
    record.minute = minute;
    record.second = second;
    record.milliseconds = milliseconds;
    return record;
}

}  // namespace platform
