#pragma once
// What the Qt layer gives the GUI-free core: the message boxes and the event
// loop's queue behind platform::ShowMessage / ShowMessageLater, and the primary
// screen behind platform::PrimaryScreenSize. Called once, right after the
// QApplication is made and before anything can show a message.

namespace platform {

void InstallQtPlatform();

}  // namespace platform
