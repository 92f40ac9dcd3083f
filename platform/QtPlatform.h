#pragma once
// What the Qt layer gives the GUI-free core: the message boxes and the event
// loop's queue behind platform::ShowMessage / ShowMessageLater, and the primary
// screen behind platform::PrimaryScreenSize. Called once, right after the
// QApplication is made and before anything can show a message.

namespace platform {

void InstallQtPlatform();

// Whether a monitor is on: the window system's stand-in screen while none is
// (a laptop's lid shut, a dock not yet up) has no size.
bool HasAScreen();
// Returns once a monitor is on, running the event loop until then.
void WaitForAScreen();

}  // namespace platform
