#pragma once
// The screens: the primary screen's size, and every screen's place on the
// desktop, each from a replaceable source so that tests can pretend any screen
// layout. The real screens are handed in by the windowing layer at start
// (platform/QtPlatform.h), which also reports their changes; this unit needs
// no GUI.

#include <cstdint>
#include <functional>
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

// Tells the watchers that the screens changed: the windowing layer calls it
// from its screen signals; a test that replaced the source calls it itself.
void NotifyScreensChanged();

}  // namespace platform
