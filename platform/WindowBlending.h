#pragma once
// Whether the window system blends a window's alpha into the desktop behind
// it, and the window's shape for each case. On X11 a window with a 32-bit
// visual is blended only by a compositing manager; without one the server
// redirects such a window all the same, keeps a pixmap of its size and
// composites every change into its parent, for a rim that shows no better
// than a shaped 24-bit window's. So the clock asks for an alpha channel only
// while a compositing manager runs, and follows one that starts or stops.

#include <QObject>
#include <QRegion>

#include <functional>

class QWidget;

namespace platform {

// On X11 whether a compositing manager holds the selection _NET_WM_CM_S<n>
// of Qt's screen; on Wayland (where the compositor blends) and elsewhere true.
bool WindowSystemBlends();

// Calls `changed` with WindowSystemBlends() when it changes: on X11 when the
// owner of the compositing manager's selection changes (Qt listens to it
// through XFixes); elsewhere never. The call comes from the event loop, once
// Qt has handled the notice.
class BlendingWatch final : public QObject {
public:
    BlendingWatch(QObject* parent, std::function<void(bool)> changed);
    ~BlendingWatch() override;
    BlendingWatch(const BlendingWatch&) = delete;
    BlendingWatch& operator=(const BlendingWatch&) = delete;

private:
    struct Filter;
    void Check();
    std::function<void(bool)> changed_;
    bool blends_;
    Filter* filter_ = nullptr;
};

// Clicks reach the window only inside `region` (window coordinates), and its
// drawing is clipped by nothing: on X11 the window's input shape alone, its
// bounding shape cleared (the server then intersects no put with a shape of
// one rectangle per row); on Wayland the mask, which is the input region
// there. Elsewhere the mask.
void ShapeInputOnly(QWidget& window, const QRegion& region);

}  // namespace platform
