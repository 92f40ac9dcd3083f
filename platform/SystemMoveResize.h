#pragma once
// A move or resize run by the window manager ends when it sees the button
// released. A click that is only a click (a touchpad tap, a press and release
// sent at once) can be over before the window manager takes the pointer; it
// would then run the move with no button held, the window following the
// pointer until the next click. The window that started it ends it instead.

#include <cstdint>
#include <optional>

namespace platform {

// Asks the window manager to end a move or resize of the window it runs.
// Where no window manager runs one, or outside X11, it does nothing.
void CancelSystemMoveResize(uintptr_t nativeWindow);

// Whether the pointer's left button is down now, as the X server sees it.
// A window manager that takes over a move takes the button's release with
// it, so the events the clock gets may still say the button is held after
// the move has ended. Empty where the window system cannot be asked (outside
// X11): the events are all there is.
std::optional<bool> LeftButtonHeld();
// Whether the window runs a resize itself from the pointer's motions rather
// than handing it to the window manager. On X11 the window holds the pointer
// from the press to the release, and the window managers' own resizes of a
// borderless window differ: weston's gives its frame's size, mutter's on
// Xwayland stops after its first step once Xwayland reports the button up.
// On Wayland the window never learns where the pointer is on the desktop, so
// the compositor runs it.
bool WindowResizesItself();
// Whether any of the pointer's buttons is down now (a window manager's move
// or resize by Alt and a button runs while one is), empty outside X11.
std::optional<bool> AnyButtonHeld();

}  // namespace platform
