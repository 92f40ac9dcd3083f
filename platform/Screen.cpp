#include "Screen.h"

#include <QGuiApplication>
#include <QScreen>

namespace platform {

namespace {

ScreenSizeSource& Source()
{
    static ScreenSizeSource source;
    return source;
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

}  // namespace platform
