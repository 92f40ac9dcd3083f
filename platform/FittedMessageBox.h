#pragma once
// The program's message box on screen: one OK button under the text, the
// application title as caption, at least as wide as the whole caption needs,
// the text block between equal margins, in the middle of the screen that
// shows the clock (the primary screen before there is a clock).

#include <string>

#include "core/system/MessageDialogs.h"

namespace platform {

// Shows the box and returns when the user has closed it.
void ShowFittedMessageBox(MessageKind kind, const std::string& text);

}  // namespace platform
