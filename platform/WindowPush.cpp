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

// What a put onto one X window needs, found out once per window.
struct XTarget {
    xcb_gcontext_t gc = 0;
    uint8_t depth = 0;
    bool usable = false;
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

const XTarget& TargetFor(xcb_connection_t* connection, xcb_window_t window)
{
    static std::map<xcb_window_t, XTarget> targets;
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
    const XTarget& target = TargetFor(connection, id);
    if (!target.usable) return false;
    WatchExposes(widget, window);
    if (!window.isExposed()) return true;  // nothing shows; the expose repaints

    // A request holds at most the server's maximum length, in 4-byte units,
    // less the PutImage header: taller rectangles go in slices.
    const uint64_t maximumBytes = uint64_t(xcb_get_maximum_request_length(connection)) * 4;
    const QRect bounds(0, 0, image.width(), image.height());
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
