#include "Screen.h"

namespace platform {

namespace {

ScreenSizeSource& Source()
{
    static ScreenSizeSource source;
    return source;
}

ScreenSizeSource& SystemSource()
{
    static ScreenSizeSource source;
    return source;
}

}  // namespace

ScreenSize PrimaryScreenSize()
{
    if (const ScreenSizeSource& source = Source()) return source();
    if (const ScreenSizeSource& source = SystemSource()) return source();
    return {};
}

void SetScreenSizeSource(ScreenSizeSource source) { Source() = std::move(source); }

void SetSystemScreenSizeSource(ScreenSizeSource source) { SystemSource() = std::move(source); }

}  // namespace platform
