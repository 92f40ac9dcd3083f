#include "QtPlatform.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include "FittedMessageBox.h"
#include "core/system/MessageDialogs.h"
#include "core/system/Screen.h"

namespace platform {

namespace {

// Queued to the event loop; at once when there is no application object.
void RunLater(std::function<void()> action)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        action();
        return;
    }
    QTimer::singleShot(0, app, std::move(action));
}

ScreenSize QtPrimaryScreenSize()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return {};
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return {};
    const QSize size = screen->geometry().size();
    return {size.width(), size.height()};
}

DesktopRect ToDesktopRect(const QRect& rect) { return {rect.x(), rect.y(), rect.width(), rect.height()}; }

// A screen Qt still lists while it tells of its removal.
const QScreen* goingScreen = nullptr;

std::vector<ScreenArea> QtScreens()
{
    std::vector<ScreenArea> areas;
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return areas;
    const QScreen* primary = QGuiApplication::primaryScreen();
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (screen == goingScreen) continue;
        const ScreenArea area{ToDesktopRect(screen->geometry()), ToDesktopRect(screen->availableGeometry())};
        if (screen == primary) areas.insert(areas.begin(), area);
        else areas.push_back(area);
    }
    return areas;
}

// Qt's screen signals tell the screens' watchers.
void FollowQtScreens()
{
    auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!application) return;
    const auto follow = [](QScreen* screen) {
        QObject::connect(screen, &QScreen::geometryChanged, screen, [] { NotifyScreensChanged(); });
        QObject::connect(screen, &QScreen::availableGeometryChanged, screen, [] { NotifyScreensChanged(); });
    };
    for (QScreen* screen : QGuiApplication::screens()) follow(screen);
    QObject::connect(application, &QGuiApplication::screenAdded, application, [follow](QScreen* screen) {
        follow(screen);
        NotifyScreensChanged();
    });
    // At once, before the window manager moves windows off the screen that
    // went (the clock's place is not the window manager's); the screen is
    // still listed while the signal runs.
    QObject::connect(application, &QGuiApplication::screenRemoved, application, [](QScreen* screen) {
        goingScreen = screen;
        NotifyScreensChanged();
        goingScreen = nullptr;
    });
}

}  // namespace

void InstallQtPlatform()
{
    SetSystemMessagePresenter(ShowFittedMessageBox);
    SetLaterRunner(RunLater);
    SetSystemScreenSizeSource(QtPrimaryScreenSize);
    SetSystemScreensSource(QtScreens);
    FollowQtScreens();
    // A Wayland client is never told where its windows stand.
    SetWindowPlacesKnown(!QGuiApplication::platformName().startsWith(QLatin1String("wayland")));
}

bool HasAScreen()
{
    for (const ScreenArea& screen : AllScreens())
        if (IsShown(screen)) return true;
    return false;
}

void WaitForAScreen()
{
    if (HasAScreen()) return;
    QEventLoop loop;
    const int watch = WatchScreens([&loop] {
        if (HasAScreen()) loop.quit();
    });
    loop.exec();
    StopWatchingScreens(watch);
}

}  // namespace platform
