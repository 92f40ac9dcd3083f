// The clock never has libdbus start a session bus: only where no address is
// given and no bus stands at $XDG_RUNTIME_DIR/bus does it name none.

#include <gtest/gtest.h>

#include <string>

#include "app/SessionBus.h"

TEST(SessionBus, NamesNoneOnlyWhereLibdbusWouldStartOne)
{
    const struct {
        const char* address;
        const char* runtimeDir;
        bool busSocket;  // a socket at runtimeDir/bus
        bool wouldStart;
    } cases[] = {
        {"unix:path=/run/user/1000/bus", "/run/user/1000", true, false},  // a desktop session
        {"unix:path=/tmp/dbus-x", "", false, false},                     // a bus given, no runtime folder
        {"disabled:", "", false, false},                                   // already named none
        {"", "/run/user/1000", true, false},                               // systemd's user bus, no address
        {"", "/run/user/1000", false, true},                               // a bare X session
        {"", "", false, true},                                             // ssh -X, no runtime folder
    };
    for (const auto& c : cases) {
        std::string asked;
        const bool wouldStart = WouldStartSessionBus(c.address, c.runtimeDir, [&](const std::string& path) {
            asked = path;
            return c.busSocket;
        });
        EXPECT_EQ(wouldStart, c.wouldStart) << "'" << c.address << "' '" << c.runtimeDir << "'";
        if (!*c.address && *c.runtimeDir) {
            EXPECT_EQ(asked, std::string(c.runtimeDir) + "/bus");
        }
    }
}
