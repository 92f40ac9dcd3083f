#include "QtPlatform.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include "FittedMessageBox.h"
#include "MessageDialogs.h"
#include "Screen.h"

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

std::vector<ScreenArea> QtScreens()
{
    std::vector<ScreenArea> areas;
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return areas;
    const QScreen* primary = QGuiApplication::primaryScreen();
    for (const QScreen* screen : QGuiApplication::screens()) {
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
    // Queued: while the signal runs the screen is still listed.
    QObject::connect(application, &QGuiApplication::screenRemoved, application, [] { NotifyScreensChanged(); },
                     Qt::QueuedConnection);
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
        if (screen.total.width > 0 && screen.total.height > 0) return true;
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
