#pragma once
// Puts the changed parts of a window's picture straight onto the window, past
// the widget's repaint: on X11 one request per rectangle on Qt's own
// connection (taken from shared memory where the server offers MIT-SHM,
// otherwise a PutImage), so a redraw costs the X server and the clock one
// wake-up each and sends only the changed pixels. Where the window system offers no such
// way (other platforms, a visual the image does not match), nothing is sent
// and the caller asks for an ordinary repaint instead.

#include <vector>

#include <QImage>

#include "ChangedArea.h"

class QWidget;

namespace platform {

// Shows the rectangles of image, in device pixels, at the same place on the
// widget's top-level window. Returns false when it cannot; then nothing was
// sent. Once it has been used on a window, an expose of that window repaints
// the widget, since the widget's own backing store no longer holds what the
// window shows.
bool PushToWindow(QWidget& widget, const QImage& image, const std::vector<PixelRect>& rects);

}  // namespace platform
