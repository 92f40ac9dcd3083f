// The program block: the application object, its title, the clock window as
// the main window, and the message loop.

#include <QApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QPointer>
#include <QSessionManager>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/CommandLine.h"
#include "app/DesktopSetup.h"
#include "app/DisplayChoice.h"
#include "app/Session.h"
#include "app/SessionBus.h"
#include "app/Vobi.h"
#include "core/system/Errors.h"
#include "core/system/MessageDialogs.h"
#include "core/system/Screen.h"
#include "platform/QtPlatform.h"
#include "platform/SingleInstance.h"
#include "platform/TerminationSignals.h"

namespace {

bool WaylandPluginInstalled()
{
    QStringList folders{QLibraryInfo::path(QLibraryInfo::PluginsPath)};
    for (const char* variable : {"QT_PLUGIN_PATH", "QT_QPA_PLATFORM_PLUGIN_PATH"})
        folders += qEnvironmentVariable(variable).split(QDir::listSeparator(), Qt::SkipEmptyParts);
    for (const QString& folder : folders) {
        for (const QString& platforms : {folder + QStringLiteral("/platforms"), folder}) {
            if (!QDir(platforms).entryList({QStringLiteral("*qwayland*")}, QDir::Files).isEmpty()) return true;
        }
    }
    return false;
}

// Chooses the window system before Qt does; nullopt when there is none. Qt's
// own options -platform and -display count as the variables they stand for.
std::optional<DisplayChoice> ChooseWindowSystem(int argc, char** argv)
{
    DisplayEnvironment environment{qEnvironmentVariable("QT_QPA_PLATFORM").toStdString(),
                                   qEnvironmentVariable("DISPLAY").toStdString(),
                                   qEnvironmentVariable("WAYLAND_DISPLAY").toStdString(), WaylandPluginInstalled()};
    for (int i = 1; i + 1 < argc; ++i) {
        const std::string option = argv[i][0] == '-' && argv[i][1] == '-' ? argv[i] + 1 : argv[i];
        if (option == "-platform") environment.qtPlatform = argv[i + 1];
        if (option == "-display") environment.x11Display = argv[i + 1];
    }
    const DisplayChoice choice = ChooseDisplay(environment);
    if (choice == DisplayChoice::NoDisplay || choice == DisplayChoice::NoWaylandPlugin) {
        std::fprintf(stderr, "%s\n", NoDisplayLine(choice).c_str());
        return std::nullopt;
    }
    if (choice != DisplayChoice::AsConfigured)
        qputenv("QT_QPA_PLATFORM", QByteArray::fromStdString(QtPlatformFor(choice, environment)));
    return choice;
}

// While Qt connects to the window system, its messages wait: where it cannot
// connect at all, Qt aborts with a page about reinstalling the application.
// Where the display does not answer, the clock says instead in one line what
// it needs; any other failure (a platform that is not there) is told in Qt's
// own messages, which say why. Either way it ends with status 1.
// Program-wide because Qt's message handler is a plain function; written only
// by the three functions below, while main connects.
std::vector<std::pair<QtMsgType, QString>> connectMessages;
QtMessageHandler qtHandler = nullptr;

void HoldConnectMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    const QString text = qFormatLogMessage(type, context, message);
    if (type != QtFatalMsg) {
        connectMessages.emplace_back(type, text);
        return;
    }
    bool unreachable = false;
    for (const auto& held : connectMessages) unreachable = unreachable || SaysDisplayUnreachable(held.second.toStdString());
    if (unreachable) {
        std::fprintf(stderr, "%s\n", NoDisplayLine(DisplayChoice::NoDisplay).c_str());
    } else {
        for (const auto& held : connectMessages) std::fprintf(stderr, "%s\n", qPrintable(held.second));
        std::fprintf(stderr, "%s\n", qPrintable(text));
    }
    std::fflush(stderr);
    std::_Exit(1);
}

void HoldMessagesWhileConnecting() { qtHandler = qInstallMessageHandler(HoldConnectMessage); }

void PassOnConnectMessages()
{
    qInstallMessageHandler(qtHandler);
    for (const auto& [type, text] : connectMessages) std::fprintf(stderr, "%s\n", qPrintable(text));
    connectMessages.clear();
}

}  // namespace

int main(int argc, char** argv)
{
    platform::CatchTerminationSignals();
    SpeakLanguage(UserLanguage());  // Japanese under a Japanese locale, English under any other
    // --help, --version and a bad option end here, before the store is touched.
    if (const std::optional<int> exitCode = AnswerCommandLine(argc, argv)) return *exitCode;
    // Qt's options as Qt reads them (-platform xcb for -platform=xcb); they
    // live as long as the application object, which keeps them.
    std::vector<std::string> qtWords = ArgumentsForQt(argc, argv);
    std::vector<char*> qtArgv;
    for (std::string& word : qtWords) qtArgv.push_back(word.data());
    qtArgv.push_back(nullptr);
    int qtArgc = int(qtWords.size());
    // Nowhere to show the clock: one line, and nothing touched (no store, no lock).
    if (!ChooseWindowSystem(qtArgc, qtArgv.data())) return 1;
    // The desktop's session bus, or none: the clock starts no bus of its own.
    StartNoSessionBus();
    HoldMessagesWhileConnecting();
    QApplication application(qtArgc, qtArgv.data());
    PassOnConnectMessages();
    platform::InstallQtPlatform();
    QApplication::setApplicationName(QStringLiteral("Tockabelle"));
    platform::SetApplicationTitle("Tockabelle");
    PresentAsDesktopProgram();
    // Until the clock stands, a signal ends the program at once, saving nothing.
    platform::InstallTerminationHandler(platform::EndWithoutSaving);

    // One clock per store: a second start brings the first to the front and
    // ends. The claim comes before the window, which a second start raises
    // only once it stands and is shown: before that (the first-run notice),
    // and while the clock closes (its "cannot save" box), the box open then
    // comes to the front instead.
    QPointer<TVobiForm> standing;
    platform::SingleInstance::Claimed claimed =
        platform::SingleInstance::Claim(platform::SingleInstance::DefaultLockPath(), [&standing] {
            if (standing) standing->ComeToFront();
            if (QWidget* box = QApplication::activeModalWidget()) {
                box->raise();
                box->activateWindow();
            }
        });
    if (!claimed.line.empty()) std::fprintf(stderr, "%s\n", claimed.line.c_str());
    if (!claimed.instance) return claimed.outcome == platform::SingleInstance::Outcome::Answered ? 0 : 1;
    platform::SingleInstance& instance = *claimed.instance;

    // Started while no monitor is on (a laptop's lid shut, a dock not yet up):
    // the clock waits for one before it places anything.
    platform::WaitForAScreen();
    TVobiForm clock;
    QObject::connect(&clock, &TVobiForm::CloseBegins, [&standing, &instance] {
        standing = nullptr;
        instance.BeginClosing();
    });
    platform::SetMainWindowSource([&clock] { return std::optional(clock.ShownBounds()); });
    try {
        clock.FormCreate();
    } catch (const platform::ProgramExit& exit) {
        return exit.exitCode;
    }
    if (platform::TerminationRequested()) return 0;

    // Ended from outside (the session's end, SIGTERM, SIGHUP, SIGINT): close as
    // the menu's exit does, so the settings and the window's place are saved.
    platform::InstallTerminationHandler([&clock] { clock.EndFromOutside(); });
    // A log-out asks first and may still be cancelled: save, and run on.
    QObject::connect(&application, &QGuiApplication::commitDataRequest, [&clock](QSessionManager&) {
        CommitSessionData(*clock.VobiRegistry);
    });

    clock.show();
    standing = &clock;
    FinishDesktopSetupOnceShown(clock);
    return QApplication::exec();
}
