#pragma once
// One clock per store. The lock file beside the store, at the store's real
// path, decides whether a clock runs on that store: the kernel holds it for
// the clock's process (flock) and lets it go when the process ends, however
// it ends, so a lock no live clock holds is taken over whatever it contains.
// A local socket in a folder only the user can change is how a later start
// reaches the running clock; the clock writes where it listens into the lock,
// so a start with another runtime folder, or one that reaches the store
// through a link, still finds it. A start is stopped only by the reply
// "running"; a clock that is closing answers so, and the start waits for it
// to end, then runs. A live holder that cannot be reached is never doubled.

#include <functional>
#include <memory>
#include <string>

namespace platform {

class SingleInstance {
public:
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // What a start found on its store.
    enum class Outcome {
        Runs,          // this start runs the clock
        Answered,      // the running clock answered and was asked to come to the front: end, status 0
        Unreachable,   // a live clock holds the store but does not answer: end, status 1
        StillClosing,  // a clock closing on the store did not end in time: end, status 1
    };
    struct Claimed {
        Outcome outcome = Outcome::Runs;
        std::unique_ptr<SingleInstance> instance;  // given when the outcome is Runs
        std::string line;  // what to tell the user in one line, or nothing
    };

    // Takes the lock at `lockPath` (its folder is created) and listens for
    // later starts, which call `toFront` on the GUI thread, while the clock
    // runs and while it closes (a box of the close may then come to the
    // front). Where no lock can be had at all (the place is a folder), the
    // clock runs without one and still listens. A socket that cannot listen
    // is told in `line`, and the clock runs. Blocks while another clock on
    // the store decides: some seconds at most. Needs a Qt application.
    static Claimed Claim(const std::string& lockPath, std::function<void()> toFront);

    // The clock has begun to close: later starts are answered "closing",
    // and wait for this clock to end.
    void BeginClosing();

    // The lock file beside the store of this user: beside the file the store
    // stands for when the store is a link to one.
    static std::string DefaultLockPath();

    // Where this start's clock would listen for the lock: a socket in
    // $XDG_RUNTIME_DIR, else in a folder of the user's own in the temporary
    // folder (made when missing), else beside the lock; each only when
    // nobody else can change it. The name comes from the lock's real path.
    static std::string SocketName(const std::string& lockPath);

private:
    struct Parts;
    explicit SingleInstance(std::unique_ptr<Parts> parts);
    std::unique_ptr<Parts> parts_;
};

}  // namespace platform
