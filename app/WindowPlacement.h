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
// window stands: the store is given back what was loaded, what the user
// dragged the clock to, or where the user moved it through the window
// manager (Alt+drag, its menu, the keyboard, a command such as wmctrl); never
// a place the window system imposed as the window appeared, one the screens
// forced on it, nor a place the window system cannot report (a native
// Wayland client never learns where its window is).
//
// Who moved the window is not what tells them apart (every move reaches the
// clock the same way), but when the move comes and whether the clock asked
// for it: while the window is being placed (it has just been shown, or the
// clock has asked for a place) what is reported is the window system's
// doing; once it has been placed, a move the clock did not ask for is the
// user's.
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

    // The window system is placing the window: it has just been shown, or the
    // clock asks for a place. What it reports until Placed is its own doing.
    void Placing() { placed_ = false; }
    // The window stands where the window system put it: a move reported from
    // now on that the clock has not asked for is the user's.
    void Placed() { placed_ = true; }
    bool IsPlaced() const { return placed_; }

    // Where the window system says the window now stands.
    void Reported(const platform::DesktopRect& window);

    // Whether the chosen place or size has changed since the last call:
    // the store has something new to keep.
    bool TakeChange();

    // Where the window is to stand on these screens: the chosen place where
    // the screens allow it (PlaceOnScreens). The clock asks for that place, so
    // the window is being placed again (Placing); once a fit moves the window
    // away from the user's place, reports are no longer the user's doing.
    platform::DesktopRect Fit(const std::vector<platform::ScreenArea>& screens);

private:
    platform::DesktopRect chosen_;
    bool placesKnown_;
    bool followPlace_ = false;
    bool followSize_ = false;
    bool placed_ = false;
    bool changed_ = false;
};
