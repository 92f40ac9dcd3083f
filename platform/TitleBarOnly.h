#pragma once
// A dialog framed by a title bar alone: no minimize, maximize or close button,
// no window menu, no resizing. Qt's window flags ask an X11 window manager
// for this only through the Motif hints' functions, and leave the
// decorations to the window manager's default (all of them); managers that
// read the decorations then draw every button. This states both.
//
// Window managers keep the last word: openbox, for one, honours the hints'
// "no resizing" but keeps its minimize and close buttons and its window menu
// on every window that has a title bar.

#include <cstdint>

namespace platform {

// For a created, not yet mapped window (from its widget's first show event).
// Outside X11 it does nothing; the window flags stand alone there.
void AskForTitleBarOnly(uintptr_t nativeWindow);

}  // namespace platform
