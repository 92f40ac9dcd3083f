#include "TerminationSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstdlib>

#ifndef _WIN32
#include <sys/socket.h>
#include <unistd.h>
#endif

#include "core/system/Replaceable.h"

namespace platform {

namespace {

// What ending means to the program; nothing until it says.
Replaceable<void()>& Action()
{
    static Replaceable<void()> action([] {});
    return action;
}

volatile std::sig_atomic_t requested = 0;

#ifndef _WIN32
int signalPipe[2] = {-1, -1};

// Only async-signal-safe work here: a flag and one byte into the pipe. The
// pipe never blocks: when it is full, a byte is already waiting, and that is
// all the GUI thread needs. The interrupted code keeps its errno.
void OnSignal(int)
{
    const int savedErrno = errno;
    requested = 1;
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalPipe[0], &byte, 1);
    errno = savedErrno;
}
#endif

}  // namespace

void CatchTerminationSignals()
{
#ifndef _WIN32
    if (signalPipe[0] != -1) return;
    // Neither end blocks, and neither is handed to a program the clock starts.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, signalPipe) != 0) return;
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGHUP, SIGINT}) sigaction(signal, &action, nullptr);
#endif
}

bool TerminationRequested() { return requested != 0; }

void InstallTerminationHandler(std::function<void()> onTerminate)
{
    Action().Set(std::move(onTerminate));
#ifndef _WIN32
    CatchTerminationSignals();
    static QSocketNotifier* notifier = nullptr;
    if (notifier || signalPipe[1] == -1) return;
    notifier = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, [] {
        // However many signals came meanwhile, they are one request to end.
        char bytes[64];
        while (::read(signalPipe[1], bytes, sizeof bytes) > 0) {
        }
        Action()();
    });
#endif
}

void EndWithoutSaving() { std::_Exit(0); }

}  // namespace platform
