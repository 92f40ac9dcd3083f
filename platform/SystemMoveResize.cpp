/*
 * Asks the X server directly, over the connection Qt already holds, about the pointer's buttons
 * and sends the window manager a request to end a move or resize. X11Connection is the gate: with
 * no X11 platform under Qt, or in a build without xcb, the queries give an empty answer or false
 * and the cancel does nothing. The two button queries share one round trip to the server and
 * differ only in the bits they test.
 */
#include "SystemMoveResize.h"

#include <QGuiApplication>

#if defined(TOCKABELLE_HAVE_XCB)
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#endif

namespace platform {

namespace {

#if defined(TOCKABELLE_HAVE_XCB)
xcb_connection_t* X11Connection()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}
#endif

constexpr uint16_t XButton1 = 1 << 8;  // Button1Mask
// The mask's low byte holds modifier keys such as Shift; anding with 0x1F00 drops them, so a held
// key never counts as a button.
constexpr uint16_t XButtons = 0x1f << 8;  // Button1Mask to Button5Mask

// The pointer's buttons down now, as the X server's key-and-button mask has
// them; empty where there is no X server to ask.
std::optional<uint16_t> ButtonsHeld()
{
#if defined(TOCKABELLE_HAVE_XCB)
    xcb_connection_t* connection = X11Connection();
    if (!connection) return std::nullopt;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    // Waits for the server's reply, so the state is current rather than what the last event said.
    // A failed query comes back as null.
    xcb_query_pointer_reply_t* pointer = xcb_query_pointer_reply(connection, xcb_query_pointer(connection, root), nullptr);
    if (!pointer) return std::nullopt;
    const uint16_t buttons = pointer->mask & XButtons;
    // xcb replies are allocated with malloc and belong to the caller, hence the copy of the mask
    // before this.
    std::free(pointer);
    return buttons;
#else
    return std::nullopt;
#endif
}

}  // namespace

void CancelSystemMoveResize([[maybe_unused]] uintptr_t nativeWindow)
{
#if defined(TOCKABELLE_HAVE_XCB)
    xcb_connection_t* connection = X11Connection();
    if (!connection || nativeWindow == 0) return;
    static const char name[] = "_NET_WM_MOVERESIZE";
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, std::strlen(name), name), nullptr);
    if (!atom) return;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    constexpr uint32_t Cancel = 11;  // _NET_WM_MOVERESIZE_CANCEL
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = xcb_window_t(nativeWindow);
    message.type = atom->atom;
    message.data.data32[2] = Cancel;
    message.data.data32[4] = 1;  // from an ordinary application
    std::free(atom);
    // Sent to the root window with the substructure masks, because that is where a window manager
    // listens for such requests; the window concerned is named inside the message.
    xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    // xcb buffers its requests; without the flush the message could wait here while the move goes
    // on.
    xcb_flush(connection);
#endif
}

std::optional<bool> LeftButtonHeld()
{
    const std::optional<uint16_t> buttons = ButtonsHeld();
    if (!buttons) return std::nullopt;
    return (*buttons & XButton1) != 0;
}

bool WindowResizesItself()
{
#if defined(TOCKABELLE_HAVE_XCB)
    return X11Connection() != nullptr;
#else
    return false;
#endif
}

std::optional<bool> AnyButtonHeld()
{
    const std::optional<uint16_t> buttons = ButtonsHeld();
    if (!buttons) return std::nullopt;
    return *buttons != 0;
}

}  // namespace platform
