#pragma once
// One clock per user and store: the first start holds a lock file beside the
// store and listens on a local socket in a folder only the user can change;
// a second start asks the running clock through the socket to come to the
// front, and ends without reading or writing the store. Only a clock that
// answers stops a start: a lock that no clock answers for (left by a clock
// that was killed, empty, unreadable, from another host or another program)
// is taken over.

#include <functional>
#include <memory>
#include <string>

namespace platform {

class SingleInstance {
public:
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // Takes the lock at `lockPath` (its folder is created) and listens for
    // later starts, which call `toFront` on the GUI thread. Returns nothing
    // when a running clock answered: it has been asked to come to the front.
    // Where no lock can be taken at all, the claim runs without one and
    // still listens. Needs a Qt application.
    static std::unique_ptr<SingleInstance> Claim(const std::string& lockPath, std::function<void()> toFront);

    // The lock file beside the store of this user.
    static std::string DefaultLockPath();

    // Where the clock of this lock listens: on POSIX systems a socket in
    // $XDG_RUNTIME_DIR, else in a folder of the user's own in the temporary
    // folder (made when missing), else beside the lock; each only when nobody
    // else can change it.
    static std::string SocketName(const std::string& lockPath);

private:
    struct Parts;
    explicit SingleInstance(std::unique_ptr<Parts> parts);
    std::unique_ptr<Parts> parts_;
};

}  // namespace platform
