#include "WindowPush.h"

#include <algorithm>
#include <cstring>
#include <map>

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#if QT_CONFIG(xcb) && defined(TOCKABELLE_HAVE_XCB)
#include <xcb/xcb.h>
#define TOCKABELLE_PUSH_XCB 1
#if defined(TOCKABELLE_HAVE_XCB_SHM)
#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>
#define TOCKABELLE_PUSH_SHM 1
#endif
#endif

namespace platform {

namespace {

// Repaints the widget when its window is exposed: Qt would otherwise restore
// the window from the widget's backing store, which holds the picture of the
// last repaint, not of the last push.
class RepaintOnExpose final : public QObject {
public:
    RepaintOnExpose(QWidget& widget, QObject* parent) : QObject(parent), widget_(&widget) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && widget_) widget_->update();
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QWidget> widget_;
};

void WatchExposes(QWidget& widget, QWindow& window)
{
    static const char* const Key = "tockabelle-repaint-on-expose";
    if (window.property(Key).toBool()) return;
    window.installEventFilter(new RepaintOnExpose(widget, &window));
    window.setProperty(Key, true);
}

#ifdef TOCKABELLE_PUSH_XCB

#ifdef TOCKABELLE_PUSH_SHM

// Pixels a shared-memory put may add to save a request.
constexpr int64_t SharedPutSlack = 4096;

// A shared-memory mirror of one window's picture, attached to the X server:
// a redraw copies its changed rectangles into it at their own places and asks
// the server to take them from there, so the request is a few bytes however
// much changed, and neither side blocks on a full socket. Only rectangles
// just copied in are read, and a rectangle is only ever overwritten with a
// newer picture of the same place, so a put the server has not yet carried
// out shows that same place no older than it was asked to.
// Never released at exit: the X connection is gone by then, and the server
// and the kernel free the segment when the process ends.
class SharedMirror {
public:
    // Makes the mirror fit width x height; false when shared memory is not to
    // be had (a remote server, the user's QT_XCB_NO_MITSHM, no extension).
    bool Fit(xcb_connection_t* connection, int width, int height)
    {
        if (failed_) return false;
        if (address_ && width == width_ && height == height_) return true;
        Release();
        if (!Available(connection)) return failed_ = true, false;
        const size_t bytes = size_t(width) * size_t(height) * 4;
        const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        if (id < 0) return failed_ = true, false;
        void* address = shmat(id, nullptr, 0);
        if (address == reinterpret_cast<void*>(-1)) {
            shmctl(id, IPC_RMID, nullptr);
            return failed_ = true, false;
        }
        const xcb_shm_seg_t segment = xcb_generate_id(connection);
        xcb_generic_error_t* error =
            xcb_request_check(connection, xcb_shm_attach_checked(connection, segment, uint32_t(id), 0));
        // Marked for removal now: it goes once both sides have let go of it.
        shmctl(id, IPC_RMID, nullptr);
        // Its pages are all brought in now, not one fault at a time in the
        // redraws of the first minute.
        std::memset(address, 0, bytes);
        if (error) {
            std::free(error);
            shmdt(address);
            return failed_ = true, false;
        }
        connection_ = connection;
        segment_ = segment;
        address_ = static_cast<uint8_t*>(address);
        width_ = width;
        height_ = height;
        return true;
    }

    void Put(xcb_window_t window, xcb_gcontext_t gc, uint8_t depth, const QImage& image, const QRect& area)
    {
        const size_t stride = size_t(width_) * 4;
        const size_t rowBytes = size_t(area.width()) * 4;
        for (int row = area.top(); row <= area.bottom(); ++row)
            std::memcpy(address_ + stride * size_t(row) + size_t(area.left()) * 4,
                        image.constScanLine(row) + area.left() * 4, rowBytes);
        xcb_shm_put_image(connection_, window, gc, uint16_t(width_), uint16_t(height_), uint16_t(area.left()),
                          uint16_t(area.top()), uint16_t(area.width()), uint16_t(area.height()), int16_t(area.left()),
                          int16_t(area.top()), depth, XCB_IMAGE_FORMAT_Z_PIXMAP, 0, segment_, 0);
    }

private:
    static bool Available(xcb_connection_t* connection)
    {
        if (qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM")) return false;
        const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_shm_id);
        return extension && extension->present;
    }

    void Release()
    {
        if (!address_) return;
        // The server lets go after every put sent before this request.
        xcb_shm_detach(connection_, segment_);
        shmdt(address_);
        address_ = nullptr;
    }

    xcb_connection_t* connection_ = nullptr;
    xcb_shm_seg_t segment_ = 0;
    uint8_t* address_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    bool failed_ = false;
};

#endif

// What a put onto one X window needs, found out once per window.
struct XTarget {
    xcb_gcontext_t gc = 0;
    uint8_t depth = 0;
    bool usable = false;
    bool exposesWatched = false;
#ifdef TOCKABELLE_PUSH_SHM
    SharedMirror* mirror = new SharedMirror;  // lives as long as the process
#endif
};

// The window's depth, when an RGB32 image's bytes are its pixels as they stand:
// 32 bits per pixel, least significant byte first, rows padded to 32 bits.
uint8_t MatchingDepth(xcb_connection_t* connection, xcb_window_t window)
{
    const xcb_setup_t* setup = xcb_get_setup(connection);
    if (!setup || setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) return 0;
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr);
    if (!geometry) return 0;
    const uint8_t depth = geometry->depth;
    std::free(geometry);
    if (depth != 24 && depth != 32) return 0;
    const xcb_format_t* formats = xcb_setup_pixmap_formats(setup);
    const int count = xcb_setup_pixmap_formats_length(setup);
    for (int i = 0; i < count; ++i)
        if (formats[i].depth == depth) return formats[i].bits_per_pixel == 32 && formats[i].scanline_pad == 32 ? depth : 0;
    return 0;
}

XTarget& TargetFor(xcb_connection_t* connection, xcb_window_t window)
{
    // Kept past exit's destructors, which run after Qt has closed the connection.
    static auto& targets = *new std::map<xcb_window_t, XTarget>;
    auto found = targets.find(window);
    if (found != targets.end()) return found->second;
    XTarget target;
    target.depth = MatchingDepth(connection, window);
    if (target.depth != 0) {
        target.gc = xcb_generate_id(connection);
        const uint32_t noExposures = 0;
        xcb_create_gc(connection, target.gc, window, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
        target.usable = true;
    }
    return targets.emplace(window, target).first->second;
}

bool PushX11(QWidget& widget, QWindow& window, const QImage& image, const std::vector<PixelRect>& rects)
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection || image.format() != QImage::Format_RGB32) return false;
    const auto id = xcb_window_t(widget.winId());
    XTarget& target = TargetFor(connection, id);
    if (!target.usable) return false;
    if (!target.exposesWatched) {
        WatchExposes(widget, window);
        target.exposesWatched = true;
    }
    if (!window.isExposed()) return true;  // nothing shows; the expose repaints

    const QRect bounds(0, 0, image.width(), image.height());
#ifdef TOCKABELLE_PUSH_SHM
    if (target.mirror->Fit(connection, image.width(), image.height())) {
        // The server pays for each request far more than for a few thousand
        // more pixels copied from shared memory, and a row already touched
        // costs little more: neighbouring bands of a slanted hand go as one.
        for (const PixelRect& rect : JoinNearRects(rects, SharedPutSlack)) {
            const QRect area = QRect(rect.x, rect.y, rect.width, rect.height) & bounds;
            if (!area.isEmpty()) target.mirror->Put(id, target.gc, target.depth, image, area);
        }
        xcb_flush(connection);
        return true;
    }
#endif

    // A request holds at most the server's maximum length, in 4-byte units,
    // less the PutImage header: taller rectangles go in slices.
    const uint64_t maximumBytes = uint64_t(xcb_get_maximum_request_length(connection)) * 4;
    std::vector<uint8_t> pixels;
    for (const PixelRect& rect : rects) {
        const QRect area = QRect(rect.x, rect.y, rect.width, rect.height) & bounds;
        if (area.isEmpty()) continue;
        const size_t rowBytes = size_t(area.width()) * 4;
        const int sliceRows = int(std::clamp<uint64_t>((maximumBytes - 64) / rowBytes, 1, uint64_t(area.height())));
        for (int top = area.top(); top <= area.bottom(); top += sliceRows) {
            const int rows = std::min(sliceRows, area.bottom() + 1 - top);
            pixels.resize(rowBytes * size_t(rows));
            for (int row = 0; row < rows; ++row)
                std::memcpy(pixels.data() + rowBytes * size_t(row), image.constScanLine(top + row) + area.left() * 4,
                            rowBytes);
            xcb_put_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, id, target.gc, uint16_t(area.width()),
                          uint16_t(rows), int16_t(area.left()), int16_t(top), 0, target.depth,
                          uint32_t(pixels.size()), pixels.data());
        }
    }
    xcb_flush(connection);
    return true;
}

#endif

}  // namespace

bool PushToWindow(QWidget& widget, const QImage& image, const std::vector<PixelRect>& rects)
{
    QWindow* window = widget.windowHandle();
    if (!window || !widget.isWindow() || image.isNull()) return false;
#ifdef TOCKABELLE_PUSH_XCB
    return PushX11(widget, *window, image, rects);
#else
    (void)rects;
    return false;
#endif
}

}  // namespace platform
