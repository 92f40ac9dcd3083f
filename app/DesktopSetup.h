#pragma once
// What makes the clock a desktop program beside its own window: Qt's standard
// dialogs (the file and colour choosers, the buttons of the message boxes)
// speak Japanese like the program's own texts, every window carries the
// clock's icon, and the window system can tie the windows to the menu entry.

#include <QIcon>

// Installs Qt's own Japanese translations from Qt's translations folder;
// false when they are not there (the dialogs then stay in English).
bool LoadQtTranslations();

// The face at 10:08:30 drawn at build time at each icon size, from the
// program's resources; empty in a program built without them.
QIcon ClockIcon();

// All of the above for a running application object.
void PresentAsDesktopProgram();
