#pragma once
// The size of the primary screen, from a replaceable source so that tests can
// pretend any screen. The real screen is handed in by the windowing layer at
// start (platform/QtPlatform.h); this unit needs no GUI.

#include <cstdint>
#include <functional>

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

}  // namespace platform
