// Which window system the clock runs on, from the session's environment.

#include <gtest/gtest.h>

#include "app/DisplayChoice.h"

namespace {

// A platform chosen outside outranks both displays, and an X server outranks Wayland. Wayland
// needs its plugin even when chosen outside: "wayland" without it gives NoWaylandPlugin although
// :0 is set.
TEST(ChooseDisplay, AnXServerFirstThenWaylandElseOneLine)
{
    const struct {
        const char* what;
        // In order: the platform chosen outside, the X display, the Wayland display, and whether
        // the Wayland plugin is there. An empty string stands for unset.
        DisplayEnvironment environment;
        DisplayChoice choice;
        // Qt tries a list such as "xcb;wayland" from left to right, so Wayland is left to fall
        // back on if xcb fails.
        const char* qtPlatform;
    } cases[] = {
        {"X11", {"", ":0", "", false}, DisplayChoice::X11, "xcb"},
        {"a Wayland session with Xwayland", {"", ":0", "wayland-0", true}, DisplayChoice::X11, "xcb;wayland"},
        {"Xwayland, no Wayland plugin", {"", ":0", "wayland-0", false}, DisplayChoice::X11, "xcb"},
        {"Wayland without an X server", {"", "", "wayland-0", true}, DisplayChoice::Wayland, "wayland"},
        {"Wayland without the plugin", {"", "", "wayland-0", false}, DisplayChoice::NoWaylandPlugin, ""},
        {"no display at all", {"", "", "", true}, DisplayChoice::NoDisplay, ""},
        {"a platform chosen outside", {"offscreen", "", "", false}, DisplayChoice::AsConfigured, "offscreen"},
        {"Wayland chosen outside, no plugin", {"wayland", ":0", "wayland-0", false}, DisplayChoice::NoWaylandPlugin,
         "wayland"},
        {"Wayland chosen outside", {"wayland-egl", "", "wayland-0", true}, DisplayChoice::AsConfigured, "wayland-egl"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ChooseDisplay(c.environment), c.choice) << c.what;
        // The two refusals leave no platform to run on, so their last column is not compared.
        if (c.choice != DisplayChoice::NoDisplay && c.choice != DisplayChoice::NoWaylandPlugin) {
            EXPECT_EQ(QtPlatformFor(c.choice, c.environment), c.qtPlatform) << c.what;
        }
    }
}

TEST(NoDisplayLine, OneLineSayingWhatTheClockNeeds)
{
    const std::string desktop = NoDisplayLine(DisplayChoice::NoDisplay);
    const std::string plugin = NoDisplayLine(DisplayChoice::NoWaylandPlugin);
    // Each line must name what is lacking: a display for the one, the package with the plugin for
    // the other.
    EXPECT_NE(desktop.find("X11 または Wayland"), std::string::npos);
    EXPECT_NE(plugin.find("qt6-wayland"), std::string::npos);
    for (const std::string& line : {desktop, plugin}) EXPECT_EQ(line.find('\n'), std::string::npos) << line;
}

// Qt's messages while it connects tell a display that does not answer from
// any other failure, which Qt's own words then explain.
TEST(SaysDisplayUnreachable, OnlyADisplayThatDoesNotAnswer)
{
    // The Wayland message counts with or without its "qt.qpa.wayland: " prefix, so a match cannot
    // rest on how the line begins. A plugin that is missing or fails to load is a different
    // failure.
    const struct {
        const char* message;
        bool unreachable;
    } cases[] = {
        {"qt.qpa.xcb: could not connect to display :987", true},
        {"Failed to create wl_display (No such file or directory)", true},
        {"qt.qpa.wayland: Failed to create wl_display (No such file or directory)", true},
        {"qt.qpa.plugin: Could not find the Qt platform plugin \"nosuch\" in \"\"", false},
        {"qt.qpa.plugin: Could not load the Qt platform plugin \"xcb\" in \"\" even though it was found.", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(SaysDisplayUnreachable(c.message), c.unreachable) << c.message;
}

}  // namespace
