#pragma once
// One clock per user and store: the first start holds a lock file beside the
// store and listens on a local socket; a second start finds the lock taken,
// asks the running clock through the socket to come to the front, and ends
// without reading or writing the store. A lock left by a clock that was
// killed is taken over.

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
    // when another running clock holds the lock: that clock has then been
    // asked to come to the front. Where no lock can be written at all, the
    // claim holds nothing and still succeeds. Needs a Qt application.
    static std::unique_ptr<SingleInstance> Claim(const std::string& lockPath, std::function<void()> toFront);

    // The lock file beside the store of this user.
    static std::string DefaultLockPath();

private:
    struct Parts;
    explicit SingleInstance(std::unique_ptr<Parts> parts);
    std::unique_ptr<Parts> parts_;
};

}  // namespace platform
