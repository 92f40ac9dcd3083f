#pragma once
// The size of the primary screen, from a replaceable source so that tests can
// pretend any screen.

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

}  // namespace platform
