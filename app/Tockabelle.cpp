// The program block: the application object, its title, the clock window as
// the main window, and the message loop.

#include <QApplication>
#include <QSessionManager>

#include "app/CommandLine.h"
#include "app/DesktopSetup.h"
#include "app/Session.h"
#include "app/Vobi.h"
#include "platform/Errors.h"
#include "platform/MessageDialogs.h"
#include "platform/QtPlatform.h"
#include "platform/SingleInstance.h"
#include "platform/TerminationSignals.h"

namespace {

// A Wayland client cannot place its own window, and the clock must stand where
// it was left: on a Wayland session run on XWayland when it is there.
void PreferX11OnWayland()
{
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) return;
    const bool wayland = qgetenv("XDG_SESSION_TYPE") == "wayland" || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    if (wayland && !qEnvironmentVariableIsEmpty("DISPLAY")) qputenv("QT_QPA_PLATFORM", "xcb");
}

}  // namespace

int main(int argc, char** argv)
{
    platform::CatchTerminationSignals();
    SpeakLanguage(UserLanguage());  // Japanese under a Japanese locale, English under any other
    // --help, --version and a bad option end here, before the store is touched.
    if (const std::optional<int> exitCode = AnswerCommandLine(argc, argv)) return *exitCode;
    PreferX11OnWayland();
    QApplication application(argc, argv);
    platform::InstallQtPlatform();
    QApplication::setApplicationName(QStringLiteral("Tockabelle"));
    platform::SetApplicationTitle("Tockabelle");
    PresentAsDesktopProgram();
    // Until the clock stands, a signal ends the program at once, saving nothing.
    platform::InstallTerminationHandler(platform::EndWithoutSaving);

    // One clock per user: a second start brings the first to the front and ends.
    const auto instance = platform::SingleInstance::Claim(platform::SingleInstance::DefaultLockPath(), [] {
        if (VobiForm) VobiForm->ComeToFront();
    });
    if (!instance) return 0;

    TVobiForm clock;
    try {
        clock.FormCreate();
    } catch (const platform::ProgramExit& exit) {
        return exit.exitCode;
    }
    if (platform::TerminationRequested()) return 0;

    // Ended from outside (the session's end, SIGTERM, SIGHUP, SIGINT): close as
    // the menu's exit does, so the settings and the window's place are saved.
    platform::InstallTerminationHandler([] { VobiForm->EndFromOutside(); });
    // A log-out asks first and may still be cancelled: save, and run on.
    QObject::connect(&application, &QGuiApplication::commitDataRequest, [](QSessionManager&) { CommitSessionData(); });

    clock.show();
    FinishDesktopSetupOnceShown(clock);
    return QApplication::exec();
}
