/*
 * Decides where a window may stand and which reported places count as the user's. PlaceOnScreens
 * drops screens that are not shown, cuts the window to the desktop, and moves it only if
 * ReachableIn fails for every remaining screen. ChosenPlace keeps the user's rectangle apart from
 * that result: Fit computes a place without altering chosen_, and Reported takes over what the
 * window system says only while its flags allow it.
 */
#include "WindowPlacement.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

using platform::DesktopRect;
using platform::ScreenArea;

namespace {

// Edges are summed in 64 bits because a stored x near the int32 limit plus a width would overflow.
int64_t Right(const DesktopRect& r) { return int64_t{r.x} + r.width; }
int64_t Bottom(const DesktopRect& r) { return int64_t{r.y} + r.height; }

DesktopRect BoundingRect(const std::vector<ScreenArea>& screens)
{
    // The extremes start inverted so that the first screen replaces them; the list must therefore
    // not be empty.
    int64_t left = std::numeric_limits<int32_t>::max(), top = left;
    int64_t right = std::numeric_limits<int32_t>::min(), bottom = right;
    for (const ScreenArea& screen : screens) {
        left = std::min<int64_t>(left, screen.total.x);
        top = std::min<int64_t>(top, screen.total.y);
        right = std::max(right, Right(screen.total));
        bottom = std::max(bottom, Bottom(screen.total));
    }
    return {int32_t(left), int32_t(top), int32_t(right - left), int32_t(bottom - top)};
}

// If low exceeds high, low wins, which PlaceOnScreens relies on for tiny screens.
int32_t Clamp(int64_t value, int64_t low, int64_t high) { return int32_t(std::max(low, std::min(value, high))); }

}  // namespace

bool ReachableIn(const DesktopRect& window, const DesktopRect& area)
{
    // The part of the window on the area.
    const double left = std::max<double>(window.x, area.x);
    const double top = std::max<double>(window.y, area.y);
    const double right = std::min<double>(Right(window), Right(area));
    const double bottom = std::min<double>(Bottom(window), Bottom(area));
    const double half = ReachableSide / 2.0;
    // Also keeps both clamps below valid (low never above high) and the half axes above zero. A
    // window narrower or lower than ReachableSide always fails here.
    if (right - left < ReachableSide || bottom - top < ReachableSide) return false;
    // The ellipse is symmetric and convex, so of all squares in that part the
    // one nearest its centre fits if any does, and it fits when its corner
    // farthest from the centre lies inside.
    const double a = window.width / 2.0, b = window.height / 2.0;
    const double cx = window.x + a, cy = window.y + b;
    const double qx = std::clamp(cx, left + half, right - half);
    const double qy = std::clamp(cy, top + half, bottom - half);
    const double dx = (std::abs(qx - cx) + half) / a;
    const double dy = (std::abs(qy - cy) + half) / b;
    // For a 200 x 200 window at 0,0 and a tall area starting at x = 140, qx is 165, dx 0.9 and dy
    // 0.25: 0.8725, reachable. Starting at 150, dx is 1.0 and the sum 1.0625, not reachable.
    return dx * dx + dy * dy <= 1.0;
}

DesktopRect PlaceOnScreens(const DesktopRect& window, const std::vector<ScreenArea>& allScreens)
{
    std::vector<ScreenArea> screens;
    for (const ScreenArea& screen : allScreens)
        if (platform::IsShown(screen)) screens.push_back(screen);
    if (screens.empty()) return window;
    DesktopRect placed = window;
    const DesktopRect desktop = BoundingRect(screens);
    // A window reduced to the desktop is put within it along that side too.
    if (placed.width > desktop.width && desktop.width >= ReachableSide) {
        placed.width = desktop.width;
        placed.x = desktop.x;
    }
    if (placed.height > desktop.height && desktop.height >= ReachableSide) {
        placed.height = desktop.height;
        placed.y = desktop.y;
    }

    for (const ScreenArea& screen : screens)
        if (ReachableIn(placed, screen.available)) return placed;

    const ScreenArea* nearest = &screens.front();
    // On equal distances the earlier screen in the list is kept.
    for (const ScreenArea& screen : screens)
        if (platform::CentreDistanceSquared(placed, screen.available) < platform::CentreDistanceSquared(placed, nearest->available)) nearest = &screen;
    const DesktopRect& area = nearest->available;
    // On an area 30 wide, a window 200 wide becomes 50; the upper limit for x then falls 20 below
    // area.x, so the window starts at the area's left edge.
    placed.width = std::min(placed.width, std::max(area.width, ReachableSide));
    placed.height = std::min(placed.height, std::max(area.height, ReachableSide));
    placed.x = Clamp(placed.x, area.x, Right(area) - placed.width);
    placed.y = Clamp(placed.y, area.y, Bottom(area) - placed.height);
    return placed;
}

void ChosenPlace::Reported(const DesktopRect& window)
{
    const DesktopRect before = chosen_;
    if (followPlace_ || (placed_ && placesKnown_)) {
        chosen_.x = window.x;
        chosen_.y = window.y;
    }
    if (followSize_) {
        chosen_.width = window.width;
        chosen_.height = window.height;
    }
    // A report that repeats the chosen values leaves changed_ as it was, so an earlier change
    // still waits for TakeChange.
    if (chosen_ != before) changed_ = true;
}

bool ChosenPlace::TakeChange()
{
    const bool changed = changed_;
    changed_ = false;
    return changed;
}

DesktopRect ChosenPlace::Fit(const std::vector<ScreenArea>& screens)
{
    Placing();
    DesktopRect wanted = chosen_;
    // Where the window system places the window itself, only the size is fitted.
    if (!placesKnown_ && !screens.empty()) {
        // Any corner on a screen serves here; chosen_ keeps its own place.
        wanted.x = screens.front().available.x;
        wanted.y = screens.front().available.y;
    }
    const DesktopRect placed = PlaceOnScreens(wanted, screens);
    // Compared with wanted, not chosen_, so the substituted corner alone does not end a drag's
    // following.
    if (placed != wanted) followPlace_ = followSize_ = false;
    return placed;
}
