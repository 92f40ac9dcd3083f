#pragma once
// What makes the clock a desktop program beside its own window: it speaks the
// user's language (Japanese, its own, under a Japanese locale; English under
// every other), Qt's standard dialogs (the file and colour choosers, the
// buttons of the message boxes) speak it too, every window carries the
// clock's icon, and the window system can tie the windows to the menu entry.
//
// The clock's first face needs none of Qt's translations or the icon, so they
// are loaded once the clock is on screen, or before the first message box if
// one comes sooner (the first-run notice, a damaged store).

#include <QIcon>
#include <QStringList>

enum class ProgramLanguage { Japanese, English };

// Japanese for a user whose first preferred language is Japanese; English for
// every other, the C locale included.
ProgramLanguage LanguageFor(const QStringList& uiLanguages);

// The language of the user's locale (LANGUAGE, LC_ALL, LC_MESSAGES, LANG).
ProgramLanguage UserLanguage();

// The program speaks `language` from now on: its own texts (tr(), the core's
// platform::Tr, the command line) at once, Qt's dialogs from
// FinishDesktopSetup on. Works before the application object exists; an
// application object made later takes the translation over in
// PresentAsDesktopProgram. Without its English translation the program stays
// Japanese.
void SpeakLanguage(ProgramLanguage language);
ProgramLanguage SpokenLanguage();

// Qt's own texts in the program's language: its Japanese translations from
// Qt's translations folder, or none for English, Qt's own language. False
// when the Japanese ones are not there (the dialogs then stay in English).
bool LoadQtTranslations();

// The face at 10:08:30 drawn at build time at each icon size, from the
// program's resources; empty in a program built without them.
QIcon ClockIcon();

// For a running application object, after platform::InstallQtPlatform: ties
// the windows to the menu entry, has every message box finish the setup below
// before it is built, and, as the first window with text comes up, says on
// the error output which package to install when no font can show Japanese.
void PresentAsDesktopProgram();

// Qt's translations and the window icon for every window; the first call
// loads them, later calls do nothing.
void FinishDesktopSetup();

class QWidget;
// Finishes the setup once `window` is on screen and its first paint is done;
// within a second whatever becomes of the window.
void FinishDesktopSetupOnceShown(QWidget& window);
