/*
 * Decides whether window alpha is blended by asking the X server who owns the compositing
 * manager's selection, and separately limits where a window takes clicks. BlendingWatch stores the
 * last answer; its native event filter turns XFixes notices into queued checks, and the callback
 * runs only when a fresh answer differs from the stored one. Built without xcb, the answer is a
 * constant true and the click region is simply the widget's mask.
 */
#include "WindowBlending.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QWidget>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#if QT_CONFIG(xcb) && defined(TOCKABELLE_HAVE_XCB)
#include <xcb/xcb.h>
#define TOCKABELLE_BLENDING_XCB 1
#if defined(TOCKABELLE_HAVE_XCB_SHAPE)
#include <xcb/shape.h>
#define TOCKABELLE_BLENDING_SHAPE 1
#endif
#if defined(TOCKABELLE_HAVE_XLIB)
// After Qt's headers: Xlib's macros (None, Bool, Status) would clash with them.
#include <X11/Xlib.h>
#endif
#endif

namespace platform {

#ifdef TOCKABELLE_BLENDING_XCB

namespace {

bool OnX11() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

// Null without an application object or when Qt runs on another platform plugin, so callers test
// the result before using it.
QNativeInterface::QX11Application* QtX11()
{
    return qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
}

// The screen Qt opened its display on: the n of _NET_WM_CM_S<n>.
int QtScreenNumber()
{
#ifdef TOCKABELLE_HAVE_XLIB
    if (auto* x11 = QtX11(); x11 && x11->display()) return XDefaultScreen(x11->display());
#endif
    // Without Xlib or an open display the first screen is taken, so the selection looked up is
    // _NET_WM_CM_S0.
    return 0;
}

xcb_atom_t Atom(xcb_connection_t* connection, const QByteArray& name)
{
    // The 0 makes the server create a name it does not know yet, so XCB_ATOM_NONE here means a
    // failed request, not a missing compositing manager. The call blocks for the reply, which the
    // caller must free.
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(name.size()), name.constData()), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// The first event number of the XFixes extension on Qt's connection (its
// selection notice is that number itself); 0 when the server has none.
uint8_t XFixesNotice(xcb_connection_t* connection)
{
    static constexpr char Name[] = "XFIXES";
    xcb_query_extension_reply_t* reply = xcb_query_extension_reply(
        connection, xcb_query_extension(connection, uint16_t(std::strlen(Name)), Name), nullptr);
    const uint8_t first = reply && reply->present ? reply->first_event : 0;
    std::free(reply);
    return first;
}

}  // namespace

bool WindowSystemBlends()
{
    if (!OnX11()) return true;
    auto* x11 = QtX11();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection) return false;
    const xcb_atom_t selection = Atom(connection, "_NET_WM_CM_S" + QByteArray::number(QtScreenNumber()));
    if (selection == XCB_ATOM_NONE) return false;
    xcb_get_selection_owner_reply_t* reply =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr);
    // The atom exists whether or not a manager runs, so only an owner counts; a failed request
    // reads as not blended.
    const bool owned = reply && reply->owner != XCB_NONE;
    std::free(reply);
    return owned;
}

// Qt selects the XFixes notices of the compositing manager's selection on
// its own connection; every XFixes selection notice (the clipboard's too)
// makes the watch look again, after Qt has handled it.
struct BlendingWatch::Filter final : QAbstractNativeEventFilter {
    Filter(BlendingWatch& watch, uint8_t notice) : watch(watch), notice(notice) {}

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t") return false;
        // The top bit marks events sent by another client and is masked off before comparing.
        // Queuing keeps Check's blocking requests out of event delivery, and with the watch as
        // context a call still pending when it is destroyed is dropped.
        if ((static_cast<const xcb_generic_event_t*>(message)->response_type & 0x7F) == notice)
            QMetaObject::invokeMethod(&watch, [w = &watch] { w->Check(); }, Qt::QueuedConnection);
        return false;
    }

    BlendingWatch& watch;
    uint8_t notice;
};

// The first answer is stored without calling changed, so the creator has to ask for the starting
// state itself.
BlendingWatch::BlendingWatch(QObject* parent, std::function<void(bool)> changed)
    : QObject(parent), changed_(std::move(changed)), blends_(WindowSystemBlends())
{
    auto* x11 = QtX11();
    if (!OnX11() || !x11 || !x11->connection()) return;
    // A 0 means the server has no XFixes: no filter is installed and the first answer stands.
    if (const uint8_t notice = XFixesNotice(x11->connection())) {
        filter_ = new Filter(*this, notice);
        QCoreApplication::instance()->installNativeEventFilter(filter_);
    }
}

BlendingWatch::~BlendingWatch()
{
    // The application object may be destroyed before the watch, and then there is nothing left to
    // unregister from.
    if (filter_ && QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(filter_);
    delete filter_;
}

void BlendingWatch::Check()
{
    const bool blends = WindowSystemBlends();
    if (blends == blends_) return;
    // Stored before the callback, so a check made from inside it compares with the new answer.
    blends_ = blends;
    if (changed_) changed_(blends);
}

void ShapeInputOnly(QWidget& window, const QRegion& region)
{
#ifdef TOCKABELLE_BLENDING_SHAPE
    auto* x11 = OnX11() ? QtX11() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    const auto id = xcb_window_t(window.internalWinId());
    // This reply is cached by xcb and belongs to the connection, so unlike the replies above it
    // must not be freed.
    const xcb_query_extension_reply_t* shape = connection ? xcb_get_extension_data(connection, &xcb_shape_id) : nullptr;
    if (shape && shape->present && id) {
        window.clearMask();
        // The window's pixels that hold any part of the region's rectangles.
        const qreal ratio = window.devicePixelRatioF();
        std::vector<xcb_rectangle_t> rects;
        for (const QRect& r : region) {
            const int left = int(std::floor(r.left() * ratio)), top = int(std::floor(r.top() * ratio));
            // QRect's right() is the last column inside, hence the + 1. At ratio 1.5 a rectangle
            // with left 1 and width 3 spans 1.5 to 6, giving left 1, right 6 and width 5.
            const int right = int(std::ceil((r.right() + 1) * ratio)), bottom = int(std::ceil((r.bottom() + 1) * ratio));
            rects.push_back({int16_t(left), int16_t(top), uint16_t(right - left), uint16_t(bottom - top)});
        }
        // Replaces the previous input shape. Outward rounding can make neighbours overlap, which
        // unsorted ordering permits. An empty region sends no rectangles, and the window then
        // takes no clicks.
        xcb_shape_rectangles(connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED, id, 0, 0,
                             uint32_t(rects.size()), rects.data());
        // No reply is awaited here, so without the flush the request could sit in the output
        // buffer.
        xcb_flush(connection);
        return;
    }
#endif
    window.setMask(region);
}

#else

bool WindowSystemBlends() { return true; }

BlendingWatch::BlendingWatch(QObject* parent, std::function<void(bool)> changed)
    : QObject(parent), changed_(std::move(changed)), blends_(true)
{
}

BlendingWatch::~BlendingWatch() = default;

void BlendingWatch::Check() {}

void ShapeInputOnly(QWidget& window, const QRegion& region) { window.setMask(region); }

#endif

}  // namespace platform
