#pragma once
// Which window system the clock runs on. A Wayland client cannot place its own
// window, and the clock must stand where it was left: where an X server is
// there (X11, or Xwayland in a Wayland session) the clock runs on it; without
// one, as a native Wayland client; with neither, it cannot run at all.

#include <string>

struct DisplayEnvironment {
    std::string qtPlatform;      // QT_QPA_PLATFORM: a choice made outside
    std::string x11Display;      // DISPLAY
    std::string waylandDisplay;  // WAYLAND_DISPLAY
    bool waylandPluginInstalled = false;
};

enum class DisplayChoice {
    AsConfigured,     // QT_QPA_PLATFORM stands
    X11,              // xcb, falling back to Wayland where that is there too
    Wayland,          // the native Wayland client
    NoDisplay,        // neither an X11 nor a Wayland display
    NoWaylandPlugin,  // only Wayland, and Qt's Wayland plugin is not installed
};

DisplayChoice ChooseDisplay(const DisplayEnvironment& environment);

// The QT_QPA_PLATFORM value for X11 and Wayland: the platforms to try, in order.
std::string QtPlatformFor(DisplayChoice choice, const DisplayEnvironment& environment);

// The one line the clock ends with when it has nowhere to show itself.
std::string NoDisplayLine(DisplayChoice choice);

// Whether a message Qt logs while it connects says that the display it was
// to use does not answer (an X server gone, a Wayland socket that is not
// there): the clock then has nowhere to show itself, as with no display at
// all. Any other failure (a platform plugin that is not there, one that
// cannot load) is Qt's own, which Qt's messages tell.
bool SaysDisplayUnreachable(const std::string& message);
