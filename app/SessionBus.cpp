/*
 * Keeps libdbus from starting a session bus by setting an address that names none. The decision
 * takes its inputs as parameters; its caller reads them from the environment and the file system.
 */
#include "SessionBus.h"

#include <cstdlib>

#ifndef _WIN32
#include <sys/stat.h>
#endif

bool WouldStartSessionBus(const std::string& address, const std::string& runtimeDir,
                          const std::function<bool(const std::string&)>& isSocket)
{
    // An empty address counts as none, as libdbus takes it.
    if (!address.empty()) return false;
    return runtimeDir.empty() || !isSocket(runtimeDir + "/bus");
}

void StartNoSessionBus()
{
#ifndef _WIN32
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    const char* runtimeDir = std::getenv("XDG_RUNTIME_DIR");
    const auto isSocket = [](const std::string& path) {
        // stat follows links, so a link to a socket counts; a path it fails on counts as no
        // socket.
        struct stat status {};
        return ::stat(path.c_str(), &status) == 0 && S_ISSOCK(status.st_mode);
    };
    if (WouldStartSessionBus(address ? address : "", runtimeDir ? runtimeDir : "", isSocket))
        ::setenv("DBUS_SESSION_BUS_ADDRESS", NoSessionBus, 1);
#endif
}
