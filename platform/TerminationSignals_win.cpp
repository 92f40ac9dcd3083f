// Windows: the console's Ctrl+C and Ctrl+Break, and the closing of the console
// window, close the clock as SIGINT and SIGHUP do elsewhere. Log-off and
// shut-down reach the program through Qt's session manager instead. The
// console's handler runs on a thread of its own, so it only posts the action
// to the GUI thread.

#include "TerminationSignals.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "core/system/Replaceable.h"

namespace platform {

namespace {

// What ending means to the program; nothing until it says.
Replaceable<void()>& Action()
{
    static Replaceable<void()> action([] {});
    return action;
}

// When the console window is closed Windows ends the process as soon as the
// handler returns (at the latest after a few seconds), so the handler waits
// for the close to have run, settings saved, before it returns.
struct Completion {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
};

std::atomic<bool> requested{false};

BOOL WINAPI OnConsoleEvent(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
    requested = true;
    QCoreApplication* app = QCoreApplication::instance();
    // Before the application object there is nothing to save: end at once.
    if (!app) std::_Exit(0);
    auto completion = std::make_shared<Completion>();
    QMetaObject::invokeMethod(
        app,
        [completion] {
            Action()();
            const std::lock_guard lock(completion->mutex);
            completion->finished = true;
            completion->done.notify_all();
        },
        Qt::QueuedConnection);
    if (event == CTRL_CLOSE_EVENT) {
        std::unique_lock lock(completion->mutex);
        completion->done.wait_for(lock, std::chrono::seconds(4), [&] { return completion->finished; });
    }
    return TRUE;  // handled: the process is not ended here
}

}  // namespace

void CatchTerminationSignals()
{
    static const bool installed = SetConsoleCtrlHandler(OnConsoleEvent, TRUE) != 0;
    (void)installed;
}

bool TerminationRequested() { return requested; }

void InstallTerminationHandler(std::function<void()> onTerminate)
{
    Action().Set(std::move(onTerminate));
    CatchTerminationSignals();
}

void EndWithoutSaving() { std::_Exit(0); }

}  // namespace platform
