#pragma once
// The clock uses the desktop's session bus where there is one (Qt's
// accessibility bridge reaches screen readers through it) and never starts
// one. Asked for the session bus where DBUS_SESSION_BUS_ADDRESS is not set and
// $XDG_RUNTIME_DIR/bus is no socket (a bare X session, ssh -X), libdbus runs
// dbus-launch, which starts a bus for the X display that outlives the clock,
// and the first window waits for it. Where there is no bus, the clock says
// so to libdbus with an address that names none, so that nothing is started.

#include <functional>
#include <string>

// The address that names no bus: libdbus refuses it at once.
inline constexpr const char* NoSessionBus = "disabled:";

// Whether libdbus would start a bus of its own: no address is given and
// there is no socket at $XDG_RUNTIME_DIR/bus, where the desktop puts a user's bus.
bool WouldStartSessionBus(const std::string& address, const std::string& runtimeDir,
                          const std::function<bool(const std::string&)>& isSocket);

// Before the application object is made: where libdbus would start a bus,
// DBUS_SESSION_BUS_ADDRESS names none. Nothing on Windows, which has no
// session bus.
void StartNoSessionBus();
