#pragma once
// Where the clock may stand: a place and size from the store, or left over
// from a screen that has gone, must not leave the clock out of reach.

#include <vector>

#include "platform/Screen.h"

// The side of the square that must be visible of the clock's ellipse for the
// user to reach it with the mouse.
inline constexpr int32_t ReachableSide = 50;

// The window's place and size corrected for the screens:
// - a window wider or taller than the whole desktop (all screens' bounding
//   rectangle) is reduced to it, and along that side put within it;
// - a window of which no ReachableSide square inside its ellipse lies on a
//   screen's available area is moved fully onto the nearest screen (reduced
//   to that screen where it is larger);
// - anything else stands exactly as it is, on any screen, at negative
//   coordinates too.
// Without screens the window is left as it is.
platform::DesktopRect PlaceOnScreens(const platform::DesktopRect& window, const std::vector<platform::ScreenArea>& screens);

// Whether a ReachableSide square inside the window's ellipse lies within `area`.
bool ReachableIn(const platform::DesktopRect& window, const platform::DesktopRect& area);
