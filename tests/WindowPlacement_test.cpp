// Where the clock may stand on a given screen layout: kept where it is while
// a square of its face can be reached, brought fully onto the nearest screen
// when not, and never larger than the desktop; and the place the user chose,
// which only the user changes.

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
        // The stand-in screen of a window system with no monitor on.
        {"only a screen of no size: as it is", {5000, 5000, 256, 256}, {Screen(0, 0, 0, 0)}, {5000, 5000, 256, 256}},
        {"a screen of no size beside a real one", {1700, 900, 256, 256}, {Screen(0, 0, 0, 0), Screen(0, 0, 1024, 768)},
         {768, 512, 256, 256}},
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

// The user's place through a session: loaded, fitted to screens that come and
// go, dragged by the user, and the window manager's own moves.
TEST(ChosenPlace, OnlyTheUserChangesIt)
{
    const std::vector<ScreenArea> two = {Screen(0, 0, 1024, 768), Screen(1024, 0, 1024, 768)};
    const std::vector<ScreenArea> left = {Screen(0, 0, 1024, 768)};
    const std::vector<ScreenArea> low = {Screen(0, 0, 1024, 480)};
    ChosenPlace place;
    place.SetTop(300);
    place.SetLeft(1700);
    place.SetHeight(200);
    place.SetWidth(200);
    const DesktopRect chosen{1700, 300, 200, 200};

    EXPECT_EQ(place.Fit(two), chosen);
    place.Reported({412, 284, 200, 200});  // the window manager centres the new window
    EXPECT_EQ(place.Chosen(), chosen) << "a place the user did not choose is not stored";
    EXPECT_EQ(place.Fit(left), (DesktopRect{824, 300, 200, 200})) << "the right monitor unplugged";
    EXPECT_EQ(place.Chosen(), chosen);
    EXPECT_EQ(place.Fit(two), chosen) << "plugged in again: back to the chosen place";

    place.UserMoves();
    place.Reported({1500, 250, 200, 200});
    place.Reported({1600, 200, 200, 200});
    EXPECT_EQ(place.Chosen(), (DesktopRect{1600, 200, 200, 200})) << "dragged by the user";
    EXPECT_EQ(place.Fit(left), (DesktopRect{824, 200, 200, 200}));
    place.Reported({824, 200, 200, 200});  // the fit itself, as the window system reports it
    place.Reported({0, 0, 200, 200});      // and the window manager's own move afterwards
    EXPECT_EQ(place.Chosen(), (DesktopRect{1600, 200, 200, 200})) << "a fit ends the user's drag";

    place.UserMoves();
    place.Reported({100, 100, 200, 200});  // dragged on the remaining monitor
    EXPECT_EQ(place.Fit(two), (DesktopRect{100, 100, 200, 200}));
    EXPECT_EQ(place.Chosen(), (DesktopRect{100, 100, 200, 200}));

    place.UserResizes();
    place.Reported({100, 100, 600, 700});
    EXPECT_EQ(place.Chosen(), (DesktopRect{100, 100, 600, 700})) << "resized by the user";
    EXPECT_EQ(place.Fit(low), (DesktopRect{100, 0, 600, 480})) << "a lower screen cuts what is shown";
    EXPECT_EQ(place.Chosen(), (DesktopRect{100, 100, 600, 700}));
    EXPECT_EQ(place.Fit({}), (DesktopRect{100, 100, 600, 700})) << "no monitor: nothing is fitted";
    EXPECT_EQ(place.Fit(two), (DesktopRect{100, 100, 600, 700})) << "a monitor on again: the whole clock back";
}

// Which moves the store keeps, whoever made them: a move once the window has
// been placed and shown, not asked for by the clock, is the user's; the place
// the window system gives a window as it appears, and the clock's own fits,
// are not.
TEST(ChosenPlace, MovesAfterTheWindowIsPlacedAreTheUsers)
{
    const std::vector<ScreenArea> wide = {Screen(0, 0, 1920, 1080)};
    const std::vector<ScreenArea> small = {Screen(0, 0, 800, 600)};
    const DesktopRect loaded{1500, 700, 200, 200};
    const DesktopRect moved{1200, 300, 200, 200};
    const struct {
        const char* what;
        bool placesKnown;
        void (*events)(ChosenPlace&, const std::vector<ScreenArea>&, const std::vector<ScreenArea>&);
        DesktopRect stored;
    } cases[] = {
        {"the clock's own drag, before the window counts as placed", true,
         [](ChosenPlace& place, auto& wide, auto&) {
             place.Fit(wide);
             place.UserMoves();
             place.Reported({1200, 300, 200, 200});
         },
         moved},
        {"the window manager's move (Alt+drag, its menu, the keyboard) once placed", true,
         [](ChosenPlace& place, auto& wide, auto&) {
             place.Fit(wide);
             place.Placed();
             place.Reported({1200, 300, 200, 200});
         },
         moved},
        {"another program's move (wmctrl, xdotool) once placed", true,
         [](ChosenPlace& place, auto& wide, auto&) {
             place.Fit(wide);
             place.Placing();  // shown
             place.Placed();
             place.Reported({1300, 500, 200, 200});
             place.Reported({1200, 300, 200, 200});
         },
         moved},
        {"the compositor centres the window as it appears", true,
         [](ChosenPlace& place, auto& wide, auto&) {
             place.Fit(wide);
             place.Placing();  // shown
             place.Reported({860, 440, 200, 200});
             place.Placed();
         },
         loaded},
        {"a fit to a smaller screen, and the window manager's move right after it", true,
         [](ChosenPlace& place, auto& wide, auto& small) {
             place.Fit(wide);
             place.Placed();
             place.Reported(place.Fit(small));
             place.Reported({0, 0, 200, 200});
         },
         loaded},
        {"a size the window manager gives is not a move", true,
         [](ChosenPlace& place, auto& wide, auto&) {
             place.Fit(wide);
             place.Placed();
             place.Reported({1500, 700, 640, 480});
         },
         loaded},
        {"a move where the window system keeps places to itself", false,
         [](ChosenPlace& place, auto& wide, auto&) {
             place.Fit(wide);
             place.Placed();
             place.Reported({1200, 300, 200, 200});
         },
         loaded},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ChosenPlace place(c.placesKnown, loaded);
        c.events(place, wide, small);
        EXPECT_EQ(place.Chosen(), c.stored);
        EXPECT_EQ(place.TakeChange(), c.stored != loaded) << "the store is written at once only for a change";
        EXPECT_FALSE(place.TakeChange());
    }
}

// A native Wayland client never learns where its window stands: the place
// stays as loaded, while the size follows the user's resize.
TEST(ChosenPlace, WherePlacesAreUnknownThePlaceStaysAsLoaded)
{
    ChosenPlace place(false);
    place.SetLeft(300);
    place.SetTop(200);
    place.SetWidth(240);
    place.SetHeight(240);
    const std::vector<ScreenArea> screen = {Screen(0, 0, 1024, 768)};
    EXPECT_EQ(place.Fit(screen), (DesktopRect{0, 0, 240, 240}));
    place.Reported({0, 0, 640, 1024});  // a tiling compositor's tile
    place.UserMoves();
    place.Reported({0, 0, 240, 240});
    EXPECT_EQ(place.Chosen(), (DesktopRect{300, 200, 240, 240}));
    place.UserResizes();
    place.Reported({0, 0, 320, 300});
    EXPECT_EQ(place.Chosen(), (DesktopRect{300, 200, 320, 300}));
    // A stored place from another desktop layout costs nothing in size.
    place.SetLeft(5000);
    EXPECT_EQ(place.Fit(screen), (DesktopRect{0, 0, 320, 300}));
}

}  // namespace
