/*
 * Answers screen queries from replaceable functions kept in static slots. Each query tries the
 * override slot first, then the system slot, and gives an empty result when neither holds a
 * function. Setting a source does not call the watchers, so whoever swaps one follows it with
 * NotifyScreensChanged.
 */
#include "Screen.h"

#include <map>
#include <utility>

namespace platform {

namespace {

ScreenSizeSource& Source()
{
    static ScreenSizeSource source;
    return source;
}

ScreenSizeSource& SystemSource()
{
    static ScreenSizeSource source;
    return source;
}

ScreensSource& AreasSource()
{
    static ScreensSource source;
    return source;
}

ScreensSource& SystemAreasSource()
{
    static ScreensSource source;
    return source;
}

std::map<int, std::function<void()>>& Watchers()
{
    static std::map<int, std::function<void()>> watchers;
    return watchers;
}

}  // namespace

ScreenSize PrimaryScreenSize()
{
    if (const ScreenSizeSource& source = Source()) return source();
    if (const ScreenSizeSource& source = SystemSource()) return source();
    return {};
}

void SetScreenSizeSource(ScreenSizeSource source) { Source() = std::move(source); }

void SetSystemScreenSizeSource(ScreenSizeSource source) { SystemSource() = std::move(source); }

std::vector<ScreenArea> AllScreens()
{
    if (const ScreensSource& source = AreasSource()) return source();
    if (const ScreensSource& source = SystemAreasSource()) return source();
    return {};
}

void SetScreensSource(ScreensSource source) { AreasSource() = std::move(source); }

void SetSystemScreensSource(ScreensSource source) { SystemAreasSource() = std::move(source); }

int WatchScreens(std::function<void()> changed)
{
    // Ids count up from 1 and are not reused, so a stale id cannot remove a later watcher.
    static int nextId = 1;
    const int id = nextId++;
    Watchers().emplace(id, std::move(changed));
    return id;
}

void StopWatchingScreens(int id) { Watchers().erase(id); }

void NotifyScreensChanged()
{
    // A watcher may stop watching while it is told.
    std::vector<std::function<void()>> watchers;
    // With watchers 1 and 2, if 1 stops 2 during the round, 2 is still called from this copy.
    for (const auto& entry : Watchers()) watchers.push_back(entry.second);
    for (const auto& watcher : watchers) watcher();
}

}  // namespace platform
