#include "WallClockWake.h"

#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <vector>

#ifdef __linux__
#include <sys/timerfd.h>
#include <unistd.h>
#endif

namespace platform {

namespace {

// Every wake-up alive, for WakeAsIfTheClockWasSet; GUI thread only.
std::vector<WallClockWake*>& Alive()
{
    static std::vector<WallClockWake*> alive;
    return alive;
}

// Far enough that only a step of the clock comes first.
constexpr std::chrono::hours OnlyClockSteps{24 * 366};

}  // namespace

WallClockWake::WallClockWake(QObject& owner, std::function<void()> wake) : wake_(std::move(wake))
{
#ifdef __linux__
    fd_ = ::timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (fd_ >= 0) {
        notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, &owner);
        QObject::connect(notifier_, &QSocketNotifier::activated, notifier_, [this] { Woken(); });
    }
#endif
    fallback_ = new QTimer(&owner);
    fallback_->setSingleShot(true);
    fallback_->setTimerType(Qt::PreciseTimer);
    QObject::connect(fallback_, &QTimer::timeout, fallback_, [this] {
        armed_ = false;
        wake_();
    });
    Alive().push_back(this);
}

WallClockWake::~WallClockWake()
{
    Alive().erase(std::remove(Alive().begin(), Alive().end(), this), Alive().end());
    // The owner's children outlive this object by a moment (an owner's
    // members go before its children): they must not call it any more.
    delete notifier_.data();
    delete fallback_.data();
#ifdef __linux__
    if (fd_ >= 0) ::close(fd_);
#endif
}

bool WallClockWake::SeesClockSteps() const { return fd_ >= 0; }

void WallClockWake::At(std::chrono::system_clock::time_point when) { Arm(when); }

void WallClockWake::WhenClockSet()
{
    if (SeesClockSteps()) {
        Arm(std::chrono::system_clock::now() + OnlyClockSteps);
        return;
    }
    // A steady timer cannot tell a step of the clock.
    Cancel();
    armed_ = true;
}

void WallClockWake::Cancel()
{
    armed_ = false;
    if (fallback_) fallback_->stop();
#ifdef __linux__
    if (fd_ >= 0) {
        const itimerspec off{};
        ::timerfd_settime(fd_, 0, &off, nullptr);
    }
#endif
}

void WallClockWake::Arm(std::chrono::system_clock::time_point when)
{
    using namespace std::chrono;
    Cancel();
    armed_ = true;
#ifdef __linux__
    if (fd_ >= 0) {
        // At the time on the real-time clock; the kernel ends the wait with
        // ECANCELED when that clock is set (also on a resume) before then.
        const auto sinceEpoch = duration_cast<nanoseconds>(when.time_since_epoch());
        itimerspec at{};
        at.it_value.tv_sec = time_t(duration_cast<seconds>(sinceEpoch).count());
        at.it_value.tv_nsec = long((sinceEpoch % seconds(1)).count());
        if (at.it_value.tv_nsec < 0) {
            at.it_value.tv_nsec += 1000000000L;
            at.it_value.tv_sec -= 1;
        }
        // All zero would disarm the timer; any time before now wakes at once.
        if (at.it_value.tv_sec <= 0) at.it_value = {0, 1};
        if (::timerfd_settime(fd_, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &at, nullptr) == 0) return;
    }
#endif
    const auto delay = duration_cast<milliseconds>(when - system_clock::now()).count();
    fallback_->start(int(std::clamp<int64_t>(delay, 0, INT32_MAX)));
}

// The timer's descriptor is readable: the time has come (a count of
// expiries), or the clock was set (ECANCELED). Either way the wake-up is
// spent: the timer is disarmed, so that a cancelled one does not stay
// readable, and the owner plans the next.
void WallClockWake::Woken()
{
#ifdef __linux__
    uint64_t expiries = 0;
    const ssize_t got = ::read(fd_, &expiries, sizeof expiries);
    if (got < 0 && errno != ECANCELED) return;  // nothing to read after all
#endif
    Cancel();
    wake_();
}

void WallClockWake::WakeIfPlanned()
{
    if (!armed_) return;
    Cancel();
    wake_();
}

void WakeAsIfTheClockWasSet()
{
    const std::vector<WallClockWake*> planned = Alive();
    for (WallClockWake* wake : planned) {
        // A wake-up may end another one.
        if (std::find(Alive().begin(), Alive().end(), wake) == Alive().end()) continue;
        wake->WakeIfPlanned();
    }
}

}  // namespace platform
