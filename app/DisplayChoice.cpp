/*
 * Picks the window system from the environment values passed in, without reading the environment
 * itself. The choice ChooseDisplay makes is what QtPlatformFor turns into a platform string and
 * NoDisplayLine into a closing message. SaysDisplayUnreachable stands apart and judges a logged
 * message by its text.
 */
#include "DisplayChoice.h"

#include "core/text/Translation.h"

DisplayChoice ChooseDisplay(const DisplayEnvironment& environment)
{
    if (!environment.qtPlatform.empty()) {
        // A prefix test: wayland-egl counts as Wayland, while xcb;wayland does not and stands
        // without asking for the plugin.
        const bool wayland = environment.qtPlatform.rfind("wayland", 0) == 0;
        return wayland && !environment.waylandPluginInstalled ? DisplayChoice::NoWaylandPlugin
                                                               : DisplayChoice::AsConfigured;
    }
    // X11 is asked before Wayland, so with both displays set the clock runs on X11.
    if (!environment.x11Display.empty()) return DisplayChoice::X11;
    if (environment.waylandDisplay.empty()) return DisplayChoice::NoDisplay;
    return environment.waylandPluginInstalled ? DisplayChoice::Wayland : DisplayChoice::NoWaylandPlugin;
}

std::string QtPlatformFor(DisplayChoice choice, const DisplayEnvironment& environment)
{
    switch (choice) {
    case DisplayChoice::X11:
        // An X server that does not answer (a stale DISPLAY) leaves the Wayland
        // session the clock runs in.
        return !environment.waylandDisplay.empty() && environment.waylandPluginInstalled ? "xcb;wayland" : "xcb";
    case DisplayChoice::Wayland:
        return "wayland";
    // The configured value goes back unchanged; the two choices without a display end here too.
    default:
        return environment.qtPlatform;
    }
}

std::string NoDisplayLine(DisplayChoice choice)
{
    if (choice == DisplayChoice::NoWaylandPlugin)
        return platform::Tr("DisplayChoice", "Tockabelle を Wayland で表示するには Qt の Wayland プラグイン（Debian では qt6-wayland パッケージ）が必要です。");
    return platform::Tr("DisplayChoice", "Tockabelle にはグラフィカルなデスクトップ（X11 または Wayland）が必要です。");
}

bool SaysDisplayUnreachable(const std::string& message)
{
    // Qt's own words: the xcb plugin's and the Wayland plugin's.
    return message.find("could not connect to display") != std::string::npos ||
           message.find("Failed to create wl_display") != std::string::npos;
}
