#include "ImageCanvas.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include <QPainter>

namespace platform {

QColor ToQColor(Color color)
{
    return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

Color FromQColor(const QColor& color)
{
    return Color(color.red()) | (Color(color.green()) << 8) | (Color(color.blue()) << 16);
}

QRect ToQRect(const PixelRect& rect) { return QRect(rect.x, rect.y, rect.width, rect.height); }

QRegion ToRegion(const ChangedArea& area)
{
    QRegion region;
    for (const PixelRect& rect : area.Rects()) region += ToQRect(rect);
    return region;
}

namespace {

// Whether a fill's box holds every pixel of a width x height picture.
bool FillsWhole(const DrawingCall& call, int32_t width, int32_t height)
{
    const int64_t x1 = call[4], y1 = call[5], x2 = call[6], y2 = call[7];
    return std::min(x1, x2) <= 0 && std::min(y1, y2) <= 0 && std::max(x1, x2) >= width && std::max(y1, y2) >= height;
}

}  // namespace

ImageCanvas::ImageCanvas(QImage& image, PictureChanges* changes) : image_(image), changes_(changes) {}

void ImageCanvas::Record(CallKind kind, std::initializer_list<int64_t> arguments)
{
    const DrawingCall call = MakeCall(kind, pen_, brush_, penWidth_, arguments);
    if (changes_) {
        changes_->version = NextVersion();
        // A noted call is not on the pixels yet; when the redraw ends, the
        // picture works out the areas of all of them at once, most of them
        // those of the same calls the redraw before.
        DrawingMark mark{call, deferred_ ? ChangedArea() : AreaOf(call, image_.width(), image_.height())};
        if (!deferred_) changes_->drawn.Join(mark.area);
        // A fill of every pixel hides all that was drawn before it: the log
        // starts again there, so that a face drawn again and again at the
        // same size keeps the log of one drawing, not of all of them.
        if (kind == FillRectCall && FillsWhole(call, image_.width(), image_.height())) changes_->marks.clear();
        changes_->marks.push_back(std::move(mark));
    }
    if (!deferred_ || !changes_) Draw(call, nullptr);
}

PixelRows ImageCanvas::Rows()
{
    return PixelRows{image_.bits(), image_.width(), image_.height(), image_.bytesPerLine()};
}

void ImageCanvas::Draw(const DrawingCall& call, const ChangedArea* clip)
{
    const QRgb pen = QRgb(call[1]), brush = QRgb(call[2]);
    const int32_t penWidth = int32_t(call[3]);
    const int32_t x1 = int32_t(call[4]), y1 = int32_t(call[5]), x2 = int32_t(call[6]), y2 = int32_t(call[7]);
    switch (call[0]) {
    case FillRectCall:
        // In device pixels, whatever pixel ratio the image is marked with.
        FillBox(Rows(), brush, x1, y1, x2, y2, clip);
        return;
    case EllipseCall: {
        const CentreBox box(x1, y1, x2, y2);
        const double rx = box.width / 2, ry = box.height / 2, half = penWidth / 2.0;
        if (pen == brush) {
            FillEllipse(Rows(), pen, box.CentreX(), box.CentreY(), rx + half, ry + half, clip);
            return;
        }
        FillEllipse(Rows(), brush, box.CentreX(), box.CentreY(), rx, ry, clip);
        StrokeEllipse(Rows(), pen, box.CentreX(), box.CentreY(), rx, ry, half, clip);
        return;
    }
    case ArcCall: {
        const CentreBox path(x1, y1, x2, y2);
        const int32_t startX = int32_t(call[8]), startY = int32_t(call[9]), endX = int32_t(call[10]),
                      endY = int32_t(call[11]);
        if (startX == endX && startY == endY) {
            StrokeEllipse(Rows(), pen, path.CentreX(), path.CentreY(), path.width / 2, path.height / 2,
                          penWidth / 2.0, clip);
            return;
        }
        // A part of the outline; the clock itself only ever strokes whole ones.
        // Angles of the two radials are measured on the ellipse scaled to a
        // circle, counter-clockwise from three o'clock, as Qt counts them.
        const QRectF box(path.left, path.top, path.width, path.height);
        const QPointF centre = box.center();
        const double rx = std::max(box.width() / 2, 0.5);
        const double ry = std::max(box.height() / 2, 0.5);
        auto angle = [&](int32_t x, int32_t y) {
            return std::atan2(-(y + 0.5 - centre.y()) / ry, (x + 0.5 - centre.x()) / rx) * 180.0 / std::numbers::pi;
        };
        double span = angle(endX, endY) - angle(startX, startY);
        while (span <= 0) span += 360.0;
        // QPainter counts in the image's logical pixels; the canvas in device pixels.
        const qreal ratio = image_.devicePixelRatio();
        image_.setDevicePixelRatio(1.0);
        {
            QPainter painter(&image_);
            if (clip) painter.setClipRegion(ToRegion(*clip));
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(QColor(pen), penWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter.drawArc(box, int(std::lround(angle(startX, startY) * 16)), int(std::lround(span * 16)));
        }
        image_.setDevicePixelRatio(ratio);
        return;
    }
    case LineCall:
        StrokeLine(Rows(), pen, x1 + 0.5, y1 + 0.5, x2 + 0.5, y2 + 0.5, penWidth / 2.0, clip);
        return;
    }
}

void ImageCanvas::DrawNoted(const ChangedArea& clip)
{
    if (!changes_ || image_.isNull()) return;
    // A call changes no pixel outside its own area: each is drawn within the
    // part of the clip its area holds, so that it passes over only the rows
    // where it meets the clip, and a call whose area misses the clip not at all.
    for (const DrawingMark& mark : changes_->marks) {
        const ChangedArea part = mark.area.Common(clip);
        if (!part.Empty()) Draw(mark.call, &part);
    }
}

void ImageCanvas::SetPenColor(Color color) { pen_ = ToQColor(color).rgb(); }

void ImageCanvas::SetPenWidth(int32_t width)
{
    // Widths below one still draw one pixel wide.
    penWidth_ = std::max(width, 1);
}

void ImageCanvas::SetBrushColor(Color color) { brush_ = ToQColor(color).rgb(); }

void ImageCanvas::FillRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    if (!image_.isNull()) Record(FillRectCall, {x1, y1, x2, y2});
}

void ImageCanvas::Ellipse(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    if (!image_.isNull()) Record(EllipseCall, {x1, y1, x2, y2});
}

void ImageCanvas::Arc(int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                      int32_t startX, int32_t startY, int32_t endX, int32_t endY)
{
    if (!image_.isNull()) Record(ArcCall, {x1, y1, x2, y2, startX, startY, endX, endY});
}

void ImageCanvas::MoveTo(int32_t x, int32_t y)
{
    penX_ = x;
    penY_ = y;
}

void ImageCanvas::LineTo(int32_t x, int32_t y)
{
    if (!image_.isNull()) Record(LineCall, {penX_, penY_, x, y});
    penX_ = x;
    penY_ = y;
}

}  // namespace platform
