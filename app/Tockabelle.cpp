// The program block: the application object, its title, the clock window as
// the main window, and the message loop.

#include <QApplication>
#include <QSessionManager>

#include "app/CommandLine.h"
#include "app/DesktopSetup.h"
#include "app/Vobi.h"
#include "platform/Errors.h"
#include "platform/MessageDialogs.h"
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

// The clock hands the X server a few thousand changed pixels a second. Through
// shared memory each such hand-over costs a completion event and with it a
// wake-up of Qt's event-reader thread and of the GUI thread; sent on the
// connection they cost neither. A user's own setting is kept.
void PreferPlainImageTransfer()
{
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM")) qputenv("QT_XCB_NO_MITSHM", "1");
}

}  // namespace

int main(int argc, char** argv)
{
    // --help, --version and a bad option end here, before the store is touched.
    if (const std::optional<int> exitCode = AnswerCommandLine(argc, argv)) return *exitCode;
    PreferX11OnWayland();
    PreferPlainImageTransfer();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tockabelle"));
    platform::SetApplicationTitle("Tockabelle");
    PresentAsDesktopProgram();

    TVobiForm clock;
    try {
        clock.FormCreate();
    } catch (const platform::ProgramExit& exit) {
        return exit.exitCode;
    }

    // Ended from outside (log-out, SIGTERM, SIGHUP, SIGINT): close as the menu's
    // exit does, so the settings and the window's place are saved.
    platform::InstallTerminationHandler([] { VobiForm->close(); });
    QObject::connect(&application, &QGuiApplication::commitDataRequest, [](QSessionManager&) { VobiForm->close(); });

    clock.show();
    return QApplication::exec();
}
