// The program block: the application object, its title, the clock window as
// the main window, and the message loop.

#include <QApplication>
#include <QSessionManager>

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

}  // namespace

int main(int argc, char** argv)
{
    PreferX11OnWayland();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tockabelle"));
    platform::SetApplicationTitle("Tockabelle");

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
