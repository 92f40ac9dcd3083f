#pragma once
// Where the clock may stand: a place and size from the store, or left over
// from a screen that has gone, must not leave the clock out of reach; and the
// place the user chose, which what the screens do for a while never replaces.

#include <vector>

#include "core/system/Screen.h"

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
// Without screens (or with only screens of no size, as a window system
// reports while no monitor is on) the window is left as it is.
platform::DesktopRect PlaceOnScreens(const platform::DesktopRect& window, const std::vector<platform::ScreenArea>& screens);

// Whether a ReachableSide square inside the window's ellipse lies within `area`.
bool ReachableIn(const platform::DesktopRect& window, const platform::DesktopRect& area);

// The clock's place and size as the user chose them, apart from where the
// window stands: the store is given back what was loaded or what the user
// dragged, never a place a screen change, a missing monitor or the window
// manager forced on the window, nor a place the window system cannot report
// (a native Wayland client never learns where its window is).
class ChosenPlace {
public:
    // placesKnown: whether the window system reports (and sets) a window's
    // place on the desktop.
    explicit ChosenPlace(bool placesKnown = true, platform::DesktopRect initial = {})
        : chosen_(initial), placesKnown_(placesKnown)
    {
    }

    const platform::DesktopRect& Chosen() const { return chosen_; }
    // Values as the store loads them, one at a time.
    void SetLeft(int32_t value) { chosen_.x = value; }
    void SetTop(int32_t value) { chosen_.y = value; }
    void SetWidth(int32_t value) { chosen_.width = value; }
    void SetHeight(int32_t value) { chosen_.height = value; }

    // The user has begun to drag the window, or to resize it: from now on the
    // place (or the size) the window system reports is the user's, until the
    // screens force another on the window.
    void UserMoves() { followPlace_ = placesKnown_; }
    void UserResizes() { followSize_ = true; }
    // Where the window system says the window now stands.
    void Reported(const platform::DesktopRect& window);

    // Where the window is to stand on these screens: the chosen place where
    // the screens allow it (PlaceOnScreens). Once a fit moves the window away
    // from the user's place, reports are no longer the user's doing.
    platform::DesktopRect Fit(const std::vector<platform::ScreenArea>& screens);

private:
    platform::DesktopRect chosen_;
    bool placesKnown_;
    bool followPlace_ = false;
    bool followSize_ = false;
};
