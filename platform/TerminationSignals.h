#pragma once
// Ending the program from outside (SIGTERM, SIGHUP, SIGINT) must not lose the
// user's settings: the signal is turned into an ordinary event on the GUI
// thread, where the clock can close itself the usual way.

#include <functional>

namespace platform {

// Calls `onTerminate` on the GUI thread when the process is asked to end.
// Needs a running Qt application; installing again replaces the action.
void InstallTerminationHandler(std::function<void()> onTerminate);

}  // namespace platform
