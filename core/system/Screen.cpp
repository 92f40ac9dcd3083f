/*
 * Answers which screens exist, which one shows a window and where a window fits on it, and tells
 * watchers when the screens change. Size and area queries go through two replaceable layers: the
 * outer one for tests falls through to the inner one, which the windowing layer fills.
 * MainWindowScreen combines the main window's place with the screen list, and ScreenShowing makes
 * the choice.
 */
#include "Screen.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <utility>

#include "Replaceable.h"

namespace platform {

namespace {

// The real screen and screens, from the windowing layer; without them there
// is no screen.
Replaceable<ScreenSize()>& SystemSize()
{
    static Replaceable<ScreenSize()> source([] { return ScreenSize{}; });
    return source;
}

Replaceable<std::vector<ScreenArea>()>& SystemAreas()
{
    static Replaceable<std::vector<ScreenArea>()> source([] { return std::vector<ScreenArea>{}; });
    return source;
}

// What a test pretends, in front of the real ones.
Replaceable<ScreenSize()>& Size()
{
    // The inner source is looked up at each call, so one that is set later still takes effect.
    static Replaceable<ScreenSize()> source([] { return SystemSize()(); });
    return source;
}

Replaceable<std::vector<ScreenArea>()>& Areas()
{
    static Replaceable<std::vector<ScreenArea>()> source([] { return SystemAreas()(); });
    return source;
}

std::map<int, std::function<void()>>& Watchers()
{
    static std::map<int, std::function<void()>> watchers;
    return watchers;
}

bool& PlacesKnown()
{
    static bool known = true;
    return known;
}

// Where the main window stands; nowhere until the program says.
Replaceable<std::optional<DesktopRect>()>& MainWindow()
{
    static Replaceable<std::optional<DesktopRect>()> source([] { return std::optional<DesktopRect>(); });
    return source;
}

// Length shared by two spans, 0 when they are apart or only touch. Spans 0 to 100 and 60 to 160
// share 100 - 60 = 40. The ends are summed in 64 bits, as start plus length may exceed 32.
int64_t Overlap(int32_t start1, int32_t length1, int32_t start2, int32_t length2)
{
    return std::max<int64_t>(0, std::min(int64_t{start1} + length1, int64_t{start2} + length2) -
                                    std::max<int64_t>(start1, start2));
}

}  // namespace

bool IsShown(const ScreenArea& screen) { return screen.total.width > 0 && screen.total.height > 0; }

// Squared distance from the window's centre to the nearest point of the area, 0 when the centre
// lies inside. For a centre at 50,50 and an area spanning 200 to 300 across and 0 to 100 down, dx
// is 150 and dy 0, giving 22500. Squares suffice, since distances are only compared.
double CentreDistanceSquared(const DesktopRect& window, const DesktopRect& area)
{
    const double cx = window.x + window.width / 2.0;
    const double cy = window.y + window.height / 2.0;
    const double dx = std::max({double(area.x) - cx, 0.0, cx - (double(area.x) + area.width)});
    const double dy = std::max({double(area.y) - cy, 0.0, cy - (double(area.y) + area.height)});
    return dx * dx + dy * dy;
}

bool WindowPlacesKnown() { return PlacesKnown(); }

void SetWindowPlacesKnown(bool known) { PlacesKnown() = known; }

std::optional<ScreenArea> ScreenShowing(const DesktopRect& window, const std::vector<ScreenArea>& screens)
{
    const ScreenArea* best = nullptr;
    int64_t bestArea = 0;
    double bestDistance = 0;
    for (const ScreenArea& screen : screens) {
        if (!IsShown(screen)) continue;
        const DesktopRect& r = screen.total;
        const int64_t area = Overlap(window.x, window.width, r.x, r.width) * Overlap(window.y, window.height, r.y, r.height);
        const double distance = CentreDistanceSquared(window, r);
        // The largest overlap wins. Distance decides only while no screen overlaps the window at
        // all, so a window left off every screen goes to the nearest. On a tie the earlier screen
        // stays.
        if (!best || area > bestArea || (area == 0 && bestArea == 0 && distance < bestDistance)) {
            best = &screen;
            bestArea = area;
            bestDistance = distance;
        }
    }
    if (!best) return std::nullopt;
    return *best;
}

void SetMainWindowSource(MainWindowSource source) { MainWindow().Set(std::move(source)); }

std::optional<ScreenArea> MainWindowScreen()
{
    const std::vector<ScreenArea> screens = AllScreens();
    if (const std::optional<DesktopRect> window = MainWindow()())
        if (std::optional<ScreenArea> screen = ScreenShowing(*window, screens)) return screen;
    // Without a known window place, the first screen with a real size stands in.
    for (const ScreenArea& screen : screens)
        if (IsShown(screen)) return screen;
    return std::nullopt;
}

// Takes x and y relative to the screen's whole area, but keeps the window inside the available
// part. With both areas 1920 wide from 0, a 300 wide window asked for at 1900 lands at 1920 - 300
// = 1620. The size is never reduced: for a window larger than the area the outer max wins, so its
// left and top edges stay visible and the rest runs over.
DesktopRect PlaceOnScreen(int32_t x, int32_t y, int32_t width, int32_t height, const ScreenArea& screen)
{
    const DesktopRect& area = screen.available;
    const int64_t left = std::max<int64_t>(area.x, std::min<int64_t>(int64_t{screen.total.x} + x,
                                                                     int64_t{area.x} + area.width - width));
    const int64_t top = std::max<int64_t>(area.y, std::min<int64_t>(int64_t{screen.total.y} + y,
                                                                    int64_t{area.y} + area.height - height));
    return {int32_t(left), int32_t(top), width, height};
}

ScreenSize PrimaryScreenSize() { return Size()(); }

void SetScreenSizeSource(ScreenSizeSource source) { Size().Set(std::move(source)); }

void SetSystemScreenSizeSource(ScreenSizeSource source) { SystemSize().Set(std::move(source)); }

std::vector<ScreenArea> AllScreens() { return Areas()(); }

void SetScreensSource(ScreensSource source) { Areas().Set(std::move(source)); }

void SetSystemScreensSource(ScreensSource source) { SystemAreas().Set(std::move(source)); }

int WatchScreens(std::function<void()> changed)
{
    // Ids count up from 1 and are not handed out again after a watcher stops, so an old id cannot
    // remove a newer watcher.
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
    // Calling from copies keeps the loop valid when a watcher changes the map. One removed during
    // the round is still called in it, and one added waits for the next change.
    for (const auto& entry : Watchers()) watchers.push_back(entry.second);
    for (const auto& watcher : watchers) watcher();
}

}  // namespace platform
