#pragma once
// The one error guard. Every entry point from Qt into the clock (slots, event
// handlers, timer ticks, window creation) runs its work through Guarded, so no
// exception ever reaches Qt: it is shown to the user in the application's error
// report and the program goes on with the next event.

#include <functional>
#include <string>

namespace platform {

enum class ReportTiming {
    Now,           // the box opens at once, inside the handler
    AfterHandler,  // the box opens once the handler has returned (timer ticks)
};

// The report's text: the message, with a full stop appended when its last
// character sorts after the full stop (so "...value" gets one, "...3." not).
std::string ErrorReportText(const std::string& message);

// Shows the error report: an error box with the application title as caption.
// A deferred report whose text is already waiting or open is not stacked again,
// so a tick that fails every second does not pile up boxes.
void ReportError(const std::string& message, ReportTiming timing = ReportTiming::Now);

// Runs the action; an exception leaving it is reported. Returns true when the
// action ran to its end. platform::ProgramExit alone passes through: it ends
// start-up and is caught by the program block, never by Qt.
bool Guarded(const std::function<void()>& action, ReportTiming timing = ReportTiming::Now);

}  // namespace platform
