// The screens the program's windows open on: the one that shows the clock,
// and a place given on a screen kept within its usable area.

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "core/system/Screen.h"

using platform::DesktopRect;
using platform::ScreenArea;

namespace {

// The panel is a strip taken off the top: usable y moves down by its height and usable height
// shrinks by the same amount. With panel 0 the two rectangles are equal.
ScreenArea Screen(int32_t x, int32_t y, int32_t width, int32_t height, int32_t panel = 0)
{
    return {{x, y, width, height}, {x, y + panel, width, height - panel}};
}

TEST(ScreenShowing, TheScreenWithMostOfTheWindowElseTheNearest)
{
    // Three screens side by side without gaps, covering x from -1280 to 0, 0 to 1024 and 1024 to
    // 2944.
    const std::vector<ScreenArea> screens = {Screen(0, 0, 1024, 768), Screen(1024, 0, 1920, 1080),
                                             Screen(-1280, 0, 1280, 1024)};
    // The two straddling windows differ by 50 pixels: at x 950, 74 columns lie on the primary and
    // 126 on the right; at x 900 it is 124 against 76. The last two windows overlap no screen, so
    // distance decides.
    const struct {
        const char* what;
        DesktopRect window;
        // The left edge is enough to identify a screen, since no two in the list share one.
        int32_t screenX;
    } cases[] = {
        {"on the primary", {100, 100, 200, 200}, 0},
        {"on the right", {1700, 300, 200, 200}, 1024},
        {"on the left, at negative coordinates", {-600, 300, 200, 200}, -1280},
        {"across two, mostly on the right", {950, 100, 200, 200}, 1024},
        {"across two, mostly on the primary", {900, 100, 200, 200}, 0},
        {"below the right, off every screen", {2000, 1500, 200, 200}, 1024},
        {"far to the left", {-5000, 100, 200, 200}, -1280},
    };
    for (const auto& c : cases) {
        const std::optional<ScreenArea> screen = platform::ScreenShowing(c.window, screens);
        ASSERT_TRUE(screen) << c.what;
        EXPECT_EQ(screen->total.x, c.screenX) << c.what;
    }
    EXPECT_FALSE(platform::ScreenShowing({0, 0, 100, 100}, {}));
    EXPECT_FALSE(platform::ScreenShowing({0, 0, 100, 100}, {Screen(0, 0, 0, 0)})) << "a stand-in screen";
}

TEST(MainWindowScreen, TheClocksScreenElseThePrimary)
{
    platform::SetScreensSource([] { return std::vector<ScreenArea>{Screen(0, 0, 1024, 768), Screen(1024, 0, 800, 600)}; });
    EXPECT_EQ(platform::MainWindowScreen()->total.x, 0) << "no main window yet";
    DesktopRect clock{1700, 300, 100, 100};
    // The source reads clock by reference, so the assignment below moves the window without
    // setting a new source.
    platform::SetMainWindowSource([&] { return std::optional(clock); });
    EXPECT_EQ(platform::MainWindowScreen()->total.x, 1024);
    clock = {100, 100, 100, 100};
    EXPECT_EQ(platform::MainWindowScreen()->total.x, 0);
    // The window source still answers here; without screens there is no result all the same.
    platform::SetScreensSource([] { return std::vector<ScreenArea>{}; });
    EXPECT_FALSE(platform::MainWindowScreen());
    // Both sources outlive the test body, and this one refers to a local, so they are emptied
    // before it ends.
    platform::SetMainWindowSource({});
    platform::SetScreensSource({});
}

// The offset counts from the corner of the whole screen, then the far edges limit it, then the
// near ones, which win. At width 1028 the limit is 1028 - 384 = 644; at height 384 it is -30,
// raised to 0. Under the 40-pixel panel, y 32 becomes 40, not 72.
TEST(PlaceOnScreen, FromTheScreensCornerWithinItsUsableArea)
{
    const struct {
        const char* what;
        ScreenArea screen;
        DesktopRect placed;
    } cases[] = {
        {"room enough", Screen(0, 0, 1280, 1024), {645, 32, 384, 414}},
        {"just too narrow", Screen(0, 0, 1028, 768), {644, 32, 384, 414}},
        {"small", Screen(0, 0, 512, 384), {128, 0, 384, 414}},
        {"smaller than the dialog: its top left corner shows", Screen(0, 0, 300, 200), {0, 0, 384, 414}},
        {"a monitor to the right", Screen(1024, 0, 1024, 768), {1664, 32, 384, 414}},
        {"a monitor to the left", Screen(-1920, 0, 1920, 1080), {-1275, 32, 384, 414}},
        {"a monitor below", Screen(0, 768, 1920, 1080), {645, 800, 384, 414}},
        {"a panel taller than 32 at the top", Screen(0, 0, 1920, 1080, 40), {645, 40, 384, 414}},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::PlaceOnScreen(645, 32, 384, 414, c.screen), c.placed) << c.what;
}

}  // namespace
