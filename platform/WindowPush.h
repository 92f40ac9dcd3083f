#pragma once
// The clock's own way onto its window, past Qt's painting: on X11 the changed
// parts of the window's picture go straight onto the window, nearby
// rectangles joined into one request, on a connection of the push's own to
// the display Qt opened, from a buffer shared with the X server as a file descriptor
// (MIT-SHM 1.2), which is the picture itself, or as PutImage requests where
// the server cannot take one. The window then keeps no backing store of its
// own (it paints on screen), so the picture exists twice (the face and the
// hands), not four times. Where the window system offers no such way (other
// platforms, a visual whose pixels are not the picture's bytes, the switch
// below), nothing is sent and the window paints through Qt as any widget.

#include <cstdint>
#include <memory>
#include <vector>

#include <QImage>

#include "core/picture/ChangedArea.h"
#include "Picture.h"

class QWidget;

namespace platform {

// Set to anything but empty or 0, this environment variable turns the direct
// push off: the window paints through Qt's backing store.
inline constexpr char DirectPushSwitch[] = "TOCKABELLE_NO_DIRECT_PUSH";

// Whether the widget's native window has an alpha channel: on X11 a 32-bit
// visual (Qt falls back to a 24-bit one where the server has none); on
// Wayland the buffer has the alpha the window asks for; elsewhere the format
// Qt gave the window.
bool HasAlphaChannel(const QWidget& widget);

// What the push is using, for tests and diagnostics.
struct PushState {
    bool direct = false;        // the window's pixels are put by the push
    bool sharedMemory = false;  // through a buffer shared by file descriptor
    uint32_t window = 0;        // the X window it puts onto, its graphics
    uint32_t gc = 0;            // context and the attached segment (0: none)
    uint32_t segment = 0;
};

class WindowPush final : public PixelMemory {
public:
    explicit WindowPush(QWidget& window);
    ~WindowPush() override;
    WindowPush(const WindowPush&) = delete;
    WindowPush& operator=(const WindowPush&) = delete;

    // Decides, once the window's native window exists, whether the window's
    // pixels are put by the push; true when they are.
    bool Start();
    // Gives up the direct push for good: the window paints through Qt again.
    void Stop();
    bool Direct() const;

    // Memory shared with the X server for the picture the window shows, while
    // the push can take it from there.
    QImage Provide(int width, int height) override;

    // Returns once the server has carried out every put sent so far: the
    // picture may then be drawn again without a put showing half of it.
    void WaitForPuts();

    // Shows the rectangles of image, in device pixels, at the same place on
    // the window. False when it cannot; then nothing was sent.
    bool Push(const QImage& image, const std::vector<PixelRect>& rects);

    PushState State() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
