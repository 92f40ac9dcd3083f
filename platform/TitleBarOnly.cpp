/*
 * Overwrites a window's Motif hints through Qt's own X11 connection, and does nothing when built
 * without XCB or run on another platform.
 */
#include "TitleBarOnly.h"

#include <QGuiApplication>

#if defined(TOCKABELLE_HAVE_XCB)
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#endif

namespace platform {

void AskForTitleBarOnly([[maybe_unused]] uintptr_t nativeWindow)
{
#if defined(TOCKABELLE_HAVE_XCB)
    // (The offscreen platform offers an X11 interface too, without a server.)
    if (QGuiApplication::platformName() != QLatin1String("xcb") || nativeWindow == 0) return;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection) return;
    static const char name[] = "_MOTIF_WM_HINTS";
    // The 0 has the server create the atom if no client has yet; the reply is malloc'd, hence the
    // free below.
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr);
    if (!atom) return;
    // Flags, functions, decorations, input mode, status (Motif's MwmUtil.h).
    constexpr uint32_t Functions = 1, Decorations = 2;
    constexpr uint32_t FunctionMove = 4;
    constexpr uint32_t DecorationBorder = 2, DecorationTitle = 8;
    // Flags 1 | 2 = 3 make the next two words count: functions 4, decorations 2 | 8 = 10. The last
    // two stay unflagged.
    const uint32_t hints[5] = {Functions | Decorations, FunctionMove, DecorationBorder | DecorationTitle, 0, 0};
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, xcb_window_t(nativeWindow), atom->atom, atom->atom, 32, 5, hints);
    std::free(atom);
    // Requests wait in XCB's buffer until flushed.
    xcb_flush(connection);
#endif
}

}  // namespace platform
