#include "Screen.h"

#include <QGuiApplication>
#include <QScreen>

#include <map>

namespace platform {

namespace {

ScreenSizeSource& Source()
{
    static ScreenSizeSource source;
    return source;
}

ScreensSource& AreasSource()
{
    static ScreensSource source;
    return source;
}

std::map<int, std::function<void()>>& Watchers()
{
    static std::map<int, std::function<void()>> watchers;
    return watchers;
}

DesktopRect ToDesktopRect(const QRect& rect) { return {rect.x(), rect.y(), rect.width(), rect.height()}; }

bool HaveGuiApplication() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr; }

// Qt's screen signals, connected once, while there are watchers.
void FollowQtScreens()
{
    static bool connected = false;
    if (connected || !HaveGuiApplication()) return;
    connected = true;
    auto* application = qGuiApp;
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

ScreenSize PrimaryScreenSize()
{
    if (const ScreenSizeSource& source = Source()) return source();
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return {};
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return {};
    const QSize size = screen->geometry().size();
    return {size.width(), size.height()};
}

void SetScreenSizeSource(ScreenSizeSource source) { Source() = std::move(source); }

std::vector<ScreenArea> AllScreens()
{
    if (const ScreensSource& source = AreasSource()) return source();
    std::vector<ScreenArea> areas;
    if (!HaveGuiApplication()) return areas;
    const QScreen* primary = QGuiApplication::primaryScreen();
    for (const QScreen* screen : QGuiApplication::screens()) {
        const ScreenArea area{ToDesktopRect(screen->geometry()), ToDesktopRect(screen->availableGeometry())};
        if (screen == primary) areas.insert(areas.begin(), area);
        else areas.push_back(area);
    }
    return areas;
}

void SetScreensSource(ScreensSource source) { AreasSource() = std::move(source); }

int WatchScreens(std::function<void()> changed)
{
    static int nextId = 1;
    FollowQtScreens();
    const int id = nextId++;
    Watchers().emplace(id, std::move(changed));
    return id;
}

void StopWatchingScreens(int id) { Watchers().erase(id); }

void NotifyScreensChanged()
{
    std::vector<std::function<void()>> watchers;
    for (const auto& entry : Watchers()) watchers.push_back(entry.second);
    for (const auto& watcher : watchers) watcher();
}

}  // namespace platform
