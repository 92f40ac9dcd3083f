#pragma once
// A move or resize run by the window manager ends when it sees the button
// released. A click that is only a click (a touchpad tap, a press and release
// sent at once) can be over before the window manager takes the pointer; it
// would then run the move with no button held, the window following the
// pointer until the next click. The window that started it ends it instead.

#include <cstdint>

namespace platform {

// Asks the window manager to end a move or resize of the window it runs.
// Where no window manager runs one, or outside X11, it does nothing.
void CancelSystemMoveResize(uintptr_t nativeWindow);

}  // namespace platform
