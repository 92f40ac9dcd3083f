#pragma once
// What makes the clock a desktop program beside its own window: Qt's standard
// dialogs (the file and colour choosers, the buttons of the message boxes)
// speak Japanese like the program's own texts, every window carries the
// clock's icon, and the window system can tie the windows to the menu entry.
//
// The clock's first face needs none of the translations or the icon, so they
// are loaded once the clock is on screen, or before the first message box if
// one comes sooner (the first-run notice, a damaged store).

#include <QIcon>

// Installs Qt's own Japanese translations from Qt's translations folder;
// false when they are not there (the dialogs then stay in English).
bool LoadQtTranslations();

// The face at 10:08:30 drawn at build time at each icon size, from the
// program's resources; empty in a program built without them.
QIcon ClockIcon();

// For a running application object, after platform::InstallQtPlatform: ties
// the windows to the menu entry, and has every message box finish the setup
// below before it is built.
void PresentAsDesktopProgram();

// The translations and the window icon for every window; the first call
// loads them, later calls do nothing.
void FinishDesktopSetup();

class QWidget;
// Finishes the setup once `window` is on screen and its first paint is done;
// within a second whatever becomes of the window.
void FinishDesktopSetupOnceShown(QWidget& window);
