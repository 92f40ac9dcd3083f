#include "WindowPush.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <QEvent>
#include <QGuiApplication>
#include <QPlatformSurfaceEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#if QT_CONFIG(xcb) && defined(TOCKABELLE_HAVE_XCB)
#include <xcb/xcb.h>
#define TOCKABELLE_PUSH_XCB 1
#if defined(TOCKABELLE_HAVE_XCB_SHM)
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>
#include <xcb/shm.h>
#define TOCKABELLE_PUSH_SHM 1
#endif
#if defined(TOCKABELLE_HAVE_XLIB)
// After Qt's headers: Xlib's macros (None, Bool, Status) would clash with them.
#include <X11/Xlib.h>
#endif
#endif

namespace platform {

namespace {

bool SwitchedOff()
{
    const QByteArray value = qgetenv(DirectPushSwitch);
    return !value.isEmpty() && value != "0";
}

// Pixels a put may add to save a request. (Into a shaped window the server
// copies row by row of the shape within each put whatever its size; joining
// puts there saves it no more than the larger copy costs it.)
constexpr int64_t PutSlack = 4096;

#ifdef TOCKABELLE_PUSH_SHM

// Memory the X server maps as well: a memory file whose descriptor is passed
// to the server, so the server can only ever attach this memory, whatever
// name spaces the two sides live in.
struct SharedMapping {
    int fd = -1;
    uchar* address = nullptr;
    size_t bytes = 0;
    int width = 0;
    int height = 0;

    ~SharedMapping()
    {
        if (address) munmap(address, bytes);
        if (fd >= 0) close(fd);
    }
};

std::shared_ptr<SharedMapping> MapShared(int width, int height)
{
    auto mapping = std::make_shared<SharedMapping>();
    mapping->bytes = size_t(width) * size_t(height) * 4;
    mapping->fd = memfd_create("tockabelle-picture", MFD_CLOEXEC);
    if (mapping->fd < 0 || ftruncate(mapping->fd, off_t(mapping->bytes)) != 0) return nullptr;
    void* address = mmap(nullptr, mapping->bytes, PROT_READ | PROT_WRITE, MAP_SHARED, mapping->fd, 0);
    if (address == MAP_FAILED) return nullptr;
    mapping->address = static_cast<uchar*>(address);
    mapping->width = width;
    mapping->height = height;
    return mapping;
}

// Shared memory is passed as a descriptor only over a local socket.
bool CanPassDescriptors(xcb_connection_t* connection)
{
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (getsockname(xcb_get_file_descriptor(connection), reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return false;
    return address.ss_family == AF_UNIX;
}

// MIT-SHM 1.2 (descriptor passing), and not turned off by the user's Qt switch.
bool SharedMemoryOffered(xcb_connection_t* connection)
{
    if (qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM")) return false;
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_shm_id);
    if (!extension || !extension->present || !CanPassDescriptors(connection)) return false;
    xcb_shm_query_version_reply_t* version =
        xcb_shm_query_version_reply(connection, xcb_shm_query_version(connection), nullptr);
    if (!version) return false;
    const bool passesDescriptors = version->major_version > 1 || version->minor_version >= 2;
    std::free(version);
    return passesDescriptors;
}

#endif

#ifdef TOCKABELLE_PUSH_XCB

// A connection of the push's own to the server Qt opened its display on (Qt
// follows -display, which $DISPLAY need not name): window ids are the
// server's, and on another server the same id may be another program's
// window. Null where Qt does not tell its display.
xcb_connection_t* ConnectToQtsServer()
{
#ifdef TOCKABELLE_HAVE_XLIB
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->display()) return nullptr;
    return xcb_connect(XDisplayString(x11->display()), nullptr);
#else
    return nullptr;
#endif
}

// The window's depth, when the picture's bytes are its pixels as they stand:
// 32 bits per pixel, least significant byte first, rows padded to 32 bits,
// red, green and blue where a 0xAARRGGBB word keeps them (not, for example,
// a visual with red and blue swapped), and for depth 32 the alpha in the top
// byte. 0 otherwise.
uint8_t MatchingDepth(xcb_connection_t* connection, xcb_window_t window)
{
    const xcb_setup_t* setup = xcb_get_setup(connection);
    if (!setup || setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) return 0;
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr);
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr);
    const uint8_t depth = geometry ? geometry->depth : 0;
    const xcb_visualid_t visual = attributes ? attributes->visual : 0;
    std::free(geometry);
    std::free(attributes);
    if (depth != 24 && depth != 32) return 0;

    bool pixelsFit = false;
    const xcb_format_t* formats = xcb_setup_pixmap_formats(setup);
    for (int i = 0; i < xcb_setup_pixmap_formats_length(setup); ++i)
        if (formats[i].depth == depth) pixelsFit = formats[i].bits_per_pixel == 32 && formats[i].scanline_pad == 32;
    if (!pixelsFit) return 0;
    for (auto screen = xcb_setup_roots_iterator(setup); screen.rem; xcb_screen_next(&screen))
        for (auto d = xcb_screen_allowed_depths_iterator(screen.data); d.rem; xcb_depth_next(&d)) {
            if (d.data->depth != depth) continue;
            for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
                if (v.data->visual_id == visual)
                    return v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR && v.data->red_mask == 0xFF0000 &&
                                   v.data->green_mask == 0x00FF00 && v.data->blue_mask == 0x0000FF
                               ? depth
                               : 0;
        }
    return 0;
}

#endif

}  // namespace

// The push talks to the X server on a connection of its own: the server
// tells on it when a put is done, and that news waits in the socket until the
// next redraw asks for it, where on Qt's connection it would wake Qt's event
// thread and then the GUI thread after every redraw.
struct WindowPush::Impl : QObject {
    explicit Impl(QWidget& widget) : widget(&widget) {}

    ~Impl() override
    {
#ifdef TOCKABELLE_PUSH_XCB
        ReleaseWindow();
        if (connection) xcb_disconnect(connection);
#endif
    }

    // The native window goes: its graphics context and the server's hold on
    // the shared buffer go with it.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::PlatformSurface &&
            static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType() ==
                QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed) {
#ifdef TOCKABELLE_PUSH_XCB
            ReleaseWindow();
#endif
        }
        return QObject::eventFilter(watched, event);
    }

    QPointer<QWidget> widget;
    bool direct = false;

#ifdef TOCKABELLE_PUSH_XCB
    bool Start();
    void Stop();
    bool AttachWindow(xcb_window_t id);
    void ReleaseWindow();
    void WaitForPuts();
    bool Push(const QImage& image, const std::vector<PixelRect>& rects);
    void PutImages(const QImage& image, const std::vector<PixelRect>& rects);

    xcb_connection_t* connection = nullptr;
    xcb_window_t window = 0;
    xcb_gcontext_t gc = 0;
    uint8_t depth = 0;
    QPointer<QWindow> watched;
    // The last put the server may still be carrying out, by its sequence number.
    bool putPending = false;
    uint32_t lastPut = 0;
#ifdef TOCKABELLE_PUSH_SHM
    bool sharedMemory = false;
    std::weak_ptr<SharedMapping> memory;  // the picture's, as last provided
    const SharedMapping* attached = nullptr;
    xcb_shm_seg_t segment = 0;
    bool AttachMemory(const SharedMapping& mapping);
    void DetachMemory();
    void PutShared(const QImage& image, const std::vector<PixelRect>& rects);
#endif
#endif
};

#ifdef TOCKABELLE_PUSH_XCB

bool WindowPush::Impl::Start()
{
    if (SwitchedOff() || QGuiApplication::platformName() != QLatin1String("xcb") || !widget) return false;
    const auto id = xcb_window_t(widget->internalWinId());
    if (id == 0) return false;
    connection = ConnectToQtsServer();
    if (!connection || xcb_connection_has_error(connection) || !AttachWindow(id)) {
        Stop();
        return false;
    }
#ifdef TOCKABELLE_PUSH_SHM
    sharedMemory = SharedMemoryOffered(connection);
#endif
    direct = true;
    return true;
}

void WindowPush::Impl::Stop()
{
    ReleaseWindow();
    if (connection) xcb_disconnect(connection);
    connection = nullptr;
    direct = false;
    putPending = false;
#ifdef TOCKABELLE_PUSH_SHM
    sharedMemory = false;
#endif
}

bool WindowPush::Impl::AttachWindow(xcb_window_t id)
{
    ReleaseWindow();
    depth = MatchingDepth(connection, id);
    if (depth == 0) return false;
    window = id;
    gc = xcb_generate_id(connection);
    const uint32_t noExposures = 0;
    xcb_create_gc(connection, gc, window, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
    if (QWindow* handle = widget ? widget->windowHandle() : nullptr; handle && handle != watched) {
        handle->installEventFilter(this);
        watched = handle;
    }
    return true;
}

void WindowPush::Impl::ReleaseWindow()
{
    if (!connection) return;
#ifdef TOCKABELLE_PUSH_SHM
    DetachMemory();
#endif
    if (gc) xcb_free_gc(connection, gc);
    gc = 0;
    window = 0;
    xcb_flush(connection);
}

void WindowPush::Impl::WaitForPuts()
{
    // Puts onto a window that is gone end in an error instead of their
    // completion; either tells that the server is done with them.
    while (putPending && connection) {
        xcb_generic_event_t* event = xcb_poll_for_event(connection);
        if (!event) event = xcb_wait_for_event(connection);
        if (!event) {
            putPending = false;  // the connection broke: no put is in progress
            break;
        }
        if (int32_t(event->full_sequence - lastPut) >= 0) putPending = false;
        std::free(event);
    }
}

bool WindowPush::Impl::Push(const QImage& image, const std::vector<PixelRect>& rects)
{
    if (!direct || !widget || image.format() != QImage::Format_ARGB32_Premultiplied) return false;
    const auto id = xcb_window_t(widget->internalWinId());
    if (id == 0) return true;  // no native window: nothing shows
    if (id != window && !AttachWindow(id)) return false;
    QWindow* handle = widget->windowHandle();
    if (!handle || !handle->isExposed()) return true;  // nothing shows; the expose repaints
    // What Qt has asked of the window so far (its size, its shape) comes first.
    if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) xcb_flush(x11->connection());
#ifdef TOCKABELLE_PUSH_SHM
    if (sharedMemory) {
        const std::shared_ptr<SharedMapping> mapping = memory.lock();
        if (mapping && image.constBits() == mapping->address && image.width() == mapping->width &&
            image.height() == mapping->height && AttachMemory(*mapping)) {
            PutShared(image, rects);
            return true;
        }
    }
#endif
    PutImages(image, rects);
    return true;
}

void WindowPush::Impl::PutImages(const QImage& image, const std::vector<PixelRect>& rects)
{
    // A request holds at most the server's maximum length, in 4-byte units,
    // less the PutImage header: taller rectangles go in slices.
    const QRect bounds(0, 0, image.width(), image.height());
    const uint64_t maximumBytes = uint64_t(xcb_get_maximum_request_length(connection)) * 4;
    std::vector<uint8_t> pixels;
    for (const PixelRect& rect : JoinNearRects(rects, PutSlack)) {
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
            xcb_put_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, gc, uint16_t(area.width()), uint16_t(rows),
                          int16_t(area.left()), int16_t(top), 0, depth, uint32_t(pixels.size()), pixels.data());
        }
    }
    xcb_flush(connection);
}

#ifdef TOCKABELLE_PUSH_SHM

bool WindowPush::Impl::AttachMemory(const SharedMapping& mapping)
{
    if (attached == &mapping) return true;
    DetachMemory();
    // The server takes its own copy of the descriptor and maps the memory read-only.
    const int fd = dup(mapping.fd);
    if (fd < 0) return false;
    const xcb_shm_seg_t id = xcb_generate_id(connection);
    xcb_generic_error_t* error = xcb_request_check(connection, xcb_shm_attach_fd_checked(connection, id, fd, 1));
    if (error) {
        std::free(error);
        sharedMemory = false;  // PutImage from here on
        return false;
    }
    segment = id;
    attached = &mapping;
    return true;
}

void WindowPush::Impl::DetachMemory()
{
    // The server lets go after every put sent before this request.
    if (segment) xcb_shm_detach(connection, segment);
    segment = 0;
    attached = nullptr;
}

void WindowPush::Impl::PutShared(const QImage& image, const std::vector<PixelRect>& rects)
{
    // The server pays for each request far more than for a few thousand more
    // pixels read from shared memory, and a row already touched costs little
    // more: neighbouring bands of a slanted hand go as one.
    const QRect bounds(0, 0, image.width(), image.height());
    const std::vector<PixelRect> joined = JoinNearRects(rects, PutSlack);
    for (size_t i = 0; i < joined.size(); ++i) {
        const QRect area = QRect(joined[i].x, joined[i].y, joined[i].width, joined[i].height) & bounds;
        if (area.isEmpty()) continue;
        // The last put tells when it is done; the server carries out a client's
        // requests in order.
        const bool last = i + 1 == joined.size();
        const xcb_void_cookie_t cookie = xcb_shm_put_image(
            connection, window, gc, uint16_t(image.width()), uint16_t(image.height()), uint16_t(area.left()),
            uint16_t(area.top()), uint16_t(area.width()), uint16_t(area.height()), int16_t(area.left()),
            int16_t(area.top()), depth, XCB_IMAGE_FORMAT_Z_PIXMAP, last ? 1 : 0, segment, 0);
        if (last) {
            putPending = true;
            lastPut = cookie.sequence;
        }
    }
    xcb_flush(connection);
}

#endif
#endif

bool HasAlphaChannel(const QWidget& widget)
{
    const QWindow* window = widget.windowHandle();
    if (!window || !window->handle()) return false;
#ifdef TOCKABELLE_PUSH_XCB
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
        if (!connection) return false;
        xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(
            connection, xcb_get_geometry(connection, xcb_drawable_t(widget.internalWinId())), nullptr);
        const bool alpha = geometry && geometry->depth == 32;
        std::free(geometry);
        return alpha;
    }
#endif
    // A Wayland buffer has the alpha channel the window asks for.
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return window->requestedFormat().hasAlpha();
    return window->format().hasAlpha();
}

WindowPush::WindowPush(QWidget& window) : impl_(std::make_unique<Impl>(window)) {}

WindowPush::~WindowPush() = default;

bool WindowPush::Start()
{
#ifdef TOCKABELLE_PUSH_XCB
    if (impl_->direct) return true;
    return impl_->Start();
#else
    return false;
#endif
}

void WindowPush::Stop()
{
#ifdef TOCKABELLE_PUSH_XCB
    impl_->Stop();
#endif
}

bool WindowPush::Direct() const { return impl_->direct; }

QImage WindowPush::Provide(int width, int height)
{
#ifdef TOCKABELLE_PUSH_SHM
    if (!impl_->direct || !impl_->sharedMemory || width <= 0 || height <= 0) return QImage();
    const size_t bytes = size_t(width) * size_t(height) * 4;
    std::shared_ptr<SharedMapping> mapping = impl_->memory.lock();
    if (mapping && mapping->bytes >= bytes && mapping->bytes / 2 <= bytes) {
        // A size that fits in the memory the server already maps, and uses
        // at least half of it (a resize by a few pixels, the width set before
        // the height), keeps it: the new picture is drawn there once the
        // server is done with it.
        impl_->WaitForPuts();
    } else {
        mapping = MapShared(width, height);
        if (!mapping) return QImage();
        // The memory goes when the last image over it does; the server keeps
        // its own mapping of the memory before until its segment is detached.
        if (impl_->connection) impl_->DetachMemory();
        impl_->memory = mapping;
    }
    mapping->width = width;
    mapping->height = height;
    uchar* const address = mapping->address;
    auto* owner = new std::shared_ptr<SharedMapping>(std::move(mapping));
    return QImage(
        address, width, height, qsizetype(width) * 4, QImage::Format_ARGB32_Premultiplied,
        [](void* info) { delete static_cast<std::shared_ptr<SharedMapping>*>(info); }, owner);
#else
    (void)width;
    (void)height;
    return QImage();
#endif
}

void WindowPush::WaitForPuts()
{
#ifdef TOCKABELLE_PUSH_XCB
    impl_->WaitForPuts();
#endif
}

bool WindowPush::Push(const QImage& image, const std::vector<PixelRect>& rects)
{
#ifdef TOCKABELLE_PUSH_XCB
    return impl_->Push(image, rects);
#else
    (void)image;
    (void)rects;
    return false;
#endif
}

PushState WindowPush::State() const
{
    PushState state;
    state.direct = impl_->direct;
#ifdef TOCKABELLE_PUSH_XCB
    state.window = impl_->window;
    state.gc = impl_->gc;
#ifdef TOCKABELLE_PUSH_SHM
    state.sharedMemory = impl_->sharedMemory;
    state.segment = impl_->segment;
#endif
#endif
    return state;
}

}  // namespace platform
