#pragma once
// The screens: the primary screen's size, and every screen's place on the
// desktop, each from a replaceable source so that tests can pretend any screen
// layout. The real screens are handed in by the windowing layer at start
// (platform/QtPlatform.h), which also reports their changes; this unit needs
// no GUI.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace platform {

struct ScreenSize {
    int32_t width = 0;
    int32_t height = 0;
};

// Width and height of the primary screen in pixels, in the same units as the
// window geometry (device-independent pixels); 0 x 0 when there is no screen.
ScreenSize PrimaryScreenSize();

using ScreenSizeSource = std::function<ScreenSize()>;

// Replaces the screen source; an empty function restores the real screen.
void SetScreenSizeSource(ScreenSizeSource source);

// The real screen, from the windowing layer; without it there is no screen.
void SetSystemScreenSizeSource(ScreenSizeSource source);

// A rectangle on the desktop, in the units of the window geometry.
struct DesktopRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;

    bool operator==(const DesktopRect&) const = default;
};

struct ScreenArea {
    DesktopRect total;      // the whole screen
    DesktopRect available;  // without the panels and docks that stay on top
};

// Whether a monitor shows the screen: the stand-in a window system reports
// while no monitor is on has no size.
bool IsShown(const ScreenArea& screen);

// The squared distance from the window's centre to the area (0 inside it).
double CentreDistanceSquared(const DesktopRect& window, const DesktopRect& area);

// Every screen, the primary first; empty when there is none.
std::vector<ScreenArea> AllScreens();

using ScreensSource = std::function<std::vector<ScreenArea>()>;

// Replaces the screens' source; an empty function restores the real screens.
void SetScreensSource(ScreensSource source);

// The real screens, from the windowing layer.
void SetSystemScreensSource(ScreensSource source);

// Calls `changed` whenever a screen is added or removed or changes its size or
// place. Returns an id for StopWatchingScreens.
int WatchScreens(std::function<void()> changed);
void StopWatchingScreens(int id);

// Whether the window system reports and sets where a window stands on the
// desktop: X11 does; a native Wayland client never learns it, and its
// compositor places every window itself. Known unless the windowing layer
// says otherwise.
bool WindowPlacesKnown();
void SetWindowPlacesKnown(bool known);

// The screen that shows most of `window`; where none shows any of it, the
// nearest; nothing without screens (screens of no size do not count).
std::optional<ScreenArea> ScreenShowing(const DesktopRect& window, const std::vector<ScreenArea>& screens);

// Where the program's main window stands; the program sets it once the
// window exists, and its dialogs and message boxes open on its screen.
using MainWindowSource = std::function<std::optional<DesktopRect>()>;
void SetMainWindowSource(MainWindowSource source);
// The screen that shows the main window; without one, the primary screen.
std::optional<ScreenArea> MainWindowScreen();

// A window of `width` x `height` at (x, y) from the screen's top left corner,
// moved left and up as far as it takes to lie within the screen's available
// area (never beyond its left or top edge).
DesktopRect PlaceOnScreen(int32_t x, int32_t y, int32_t width, int32_t height, const ScreenArea& screen);

// Tells the watchers that the screens changed: the windowing layer calls it
// from its screen signals; a test that replaced the source calls it itself.
void NotifyScreensChanged();

}  // namespace platform
