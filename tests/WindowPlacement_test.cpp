// Where the clock may stand on a given screen layout: kept where it is while
// a square of its face can be reached, brought fully onto the nearest screen
// when not, and never larger than the desktop.

#include <gtest/gtest.h>

#include <vector>

#include "app/WindowPlacement.h"

using platform::DesktopRect;
using platform::ScreenArea;

namespace {

ScreenArea Screen(int32_t x, int32_t y, int32_t width, int32_t height, int32_t panel = 0)
{
    return {{x, y, width, height}, {x, y + panel, width, height - panel}};
}

struct PlaceCase {
    const char* what;
    DesktopRect stored;
    std::vector<ScreenArea> screens;
    DesktopRect placed;
};

TEST(PlaceOnScreens, KeepsWhatCanBeReachedAndBringsBackWhatCannot)
{
    const std::vector<ScreenArea> small = {Screen(0, 0, 1024, 768)};
    // A laptop at the origin with a monitor to its left.
    const std::vector<ScreenArea> leftMonitor = {Screen(0, 0, 1366, 768), Screen(-1920, 0, 1920, 1080)};
    const std::vector<ScreenArea> panelOnTop = {Screen(0, 0, 1024, 768, 40)};
    const PlaceCase cases[] = {
        {"fully on the screen", {100, 100, 256, 256}, small, {100, 100, 256, 256}},
        {"from a larger layout: off every screen", {1700, 900, 256, 256}, small, {768, 512, 256, 256}},
        {"far to the right", {5000, 100, 256, 256}, small, {768, 100, 256, 256}},
        {"far up and to the left", {-5000, -5000, 216, 183}, small, {0, 0, 216, 183}},
        {"a sliver at the right edge", {1000, 100, 256, 256}, small, {768, 100, 256, 256}},
        {"partly on, a square of the face reachable", {900, 600, 256, 256}, small, {900, 600, 256, 256}},
        // The window's corner is on the screen, but only the corner: outside
        // the ellipse nothing can be clicked.
        {"only the corner outside the ellipse on screen", {-190, -190, 256, 256}, small, {0, 0, 256, 256}},
        {"just enough of the ellipse on screen", {-100, -100, 256, 256}, small, {-100, -100, 256, 256}},
        {"negative PosX on the monitor to the left", {-1500, 200, 300, 300}, leftMonitor, {-1500, 200, 300, 300}},
        {"across both monitors", {-100, 200, 300, 300}, leftMonitor, {-100, 200, 300, 300}},
        {"below the laptop, nearest the laptop", {500, 900, 300, 300}, leftMonitor, {500, 468, 300, 300}},
        {"below the monitor, nearest the monitor", {-1000, 1500, 300, 300}, leftMonitor, {-1000, 780, 300, 300}},
        {"under the panel only", {300, -200, 256, 230}, panelOnTop, {300, 40, 256, 230}},
        {"width 0x7FFFFFFF", {100, 100, 0x7FFFFFFF, 256}, small, {0, 100, 1024, 256}},
        {"20000 x 20000", {100, 100, 20000, 20000}, small, {0, 0, 1024, 768}},
        {"larger than the desktop, reduced to it", {-100, 50, 5000, 5000}, leftMonitor, {-1920, 0, 3286, 1080}},
        {"only wider than the desktop", {300, 50, 1100, 300}, small, {0, 50, 1024, 300}},
        {"larger than its screen but not the desktop, lost", {4000, 0, 1500, 700}, leftMonitor, {0, 0, 1366, 700}},
        {"no screens: as it is", {5000, 5000, 256, 256}, {}, {5000, 5000, 256, 256}},
    };
    for (const PlaceCase& c : cases) {
        const DesktopRect placed = PlaceOnScreens(c.stored, c.screens);
        EXPECT_EQ(placed, c.placed) << c.what << ": " << placed.x << "," << placed.y << " " << placed.width << "x"
                                    << placed.height;
        EXPECT_EQ(PlaceOnScreens(placed, c.screens), placed) << c.what << ": placed again, it stays";
    }
}

TEST(ReachableIn, ASquareOfTheSideInsideTheEllipse)
{
    const DesktopRect screen{0, 0, 1024, 768};
    const struct {
        const char* what;
        DesktopRect window;
        bool reachable;
    } cases[] = {
        {"inside", {10, 10, 100, 100}, true},
        {"too small an ellipse for the square", {10, 10, 60, 60}, false},
        {"just large enough: the square's corners on the ellipse", {10, 10, 71, 71}, true},
        {"a 50-pixel strip of the window, outside the ellipse", {-206, 100, 256, 256}, false},
        {"a 60-pixel strip, tall enough there", {-196, 100, 256, 256}, true},
        {"a wide strip but only 40 pixels tall", {100, -216, 256, 256}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(ReachableIn(c.window, screen), c.reachable) << c.what;
}

}  // namespace
