#pragma once
// Ending the program from outside (SIGTERM, SIGHUP, SIGINT) must not lose the
// user's settings, nor tear a file being written: the signal is turned into
// an ordinary event on the GUI thread, where the program decides what ending
// means at that moment.

#include <functional>

namespace platform {

// Catches the termination signals from here on; the first thing the program
// does. A signal that comes before an action is installed is only noted
// (TerminationRequested) and reaches the first action installed.
void CatchTerminationSignals();

// Whether a termination signal has come since CatchTerminationSignals.
bool TerminationRequested();

// Calls `onTerminate` on the GUI thread, between events, when the process is
// asked to end. Needs a running Qt application; installing again replaces the
// action.
void InstallTerminationHandler(std::function<void()> onTerminate);

// Ends the process at once with status 0: no window is closed and nothing is
// saved. For a signal that comes before there is anything to save; being
// called between events, it never cuts a write short.
[[noreturn]] void EndWithoutSaving();

}  // namespace platform
