#include "Picture.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <numbers>

#include <QPainter>

namespace platform {

QColor ToQColor(Color color)
{
    return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

Color FromQRgb(QRgb rgb)
{
    return Color(qRed(rgb)) | (Color(qGreen(rgb)) << 8) | (Color(qBlue(rgb)) << 16);
}

QRect ToQRect(const PixelRect& rect) { return QRect(rect.x, rect.y, rect.width, rect.height); }

QRegion ToRegion(const ChangedArea& area)
{
    QRegion region;
    for (const PixelRect& rect : area.Rects()) region += ToQRect(rect);
    return region;
}

namespace {

// Versions are unique across all pictures, so that a picture made later at the
// address of one since destroyed never passes for it.
uint64_t NextVersion()
{
    static std::atomic<uint64_t> last{0};
    return ++last;
}

}  // namespace

ImageCanvas::ImageCanvas(QImage& image, PictureChanges* changes) : image_(image), changes_(changes) {}

namespace {

enum CallKind : int64_t { FillRectCall = 1, EllipseCall = 2, ArcCall = 3, LineCall = 4 };

}  // namespace

void ImageCanvas::Record(int64_t kind, std::initializer_list<int64_t> arguments)
{
    DrawingMark mark;
    mark.call[0] = kind;
    mark.call[1] = pen_;
    mark.call[2] = brush_;
    mark.call[3] = penWidth_;
    std::copy(arguments.begin(), arguments.end(), mark.call.begin() + 4);
    const DrawingCall call = mark.call;
    if (changes_) {
        changes_->version = NextVersion();
        mark.area = AreaOf(call);
        // A noted call is not on the pixels yet; FinishRedraw takes in the
        // areas of all of them at once.
        if (!deferred_) changes_->drawn.Join(mark.area);
        changes_->marks.push_back(std::move(mark));
    }
    if (!deferred_ || !changes_) Draw(call, nullptr);
}

ChangedArea ImageCanvas::AreaOf(const DrawingCall& call) const
{
    ChangedArea area(image_.width(), image_.height());
    const int32_t x1 = int32_t(call[4]), y1 = int32_t(call[5]), x2 = int32_t(call[6]), y2 = int32_t(call[7]);
    const int32_t penWidth = int32_t(call[3]);
    // The area keeps one pixel more on every side than the antialiased edge reaches.
    auto touch = [&area](double left, double top, double right, double bottom) {
        area.AddBox(left, top, right + 1, bottom + 1);
    };
    switch (call[0]) {
    case FillRectCall: {
        // The pixels from the smaller corner up to, not including, the larger one.
        touch(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2) - 1.0, std::max(y1, y2) - 1.0);
        break;
    }
    case EllipseCall: {
        const CentreBox box(x1, y1, x2, y2);
        const double half = penWidth / 2.0;
        touch(box.left - half - 1, box.top - half - 1, box.left + box.width + half + 1,
              box.top + box.height + half + 1);
        break;
    }
    case ArcCall: {
        const CentreBox box(x1, y1, x2, y2);
        const double reach = penWidth / 2.0 + 1;
        touch(box.left - reach, box.top - reach, box.left + box.width + reach, box.top + box.height + reach);
        break;
    }
    case LineCall:
        // The stroke's own reach, band by band: a slanted hand changes a narrow
        // run of columns in each band, not its whole bounding box.
        area.AddStroke(x1 + 0.5, y1 + 0.5, x2 + 0.5, y2 + 0.5, penWidth / 2.0 + 1);
        break;
    }
    return area;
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
    // A call whose area misses the clip changes none of its pixels.
    for (const DrawingMark& mark : changes_->marks)
        if (mark.area.Meets(clip)) Draw(mark.call, &clip);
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

Picture::Picture() : canvas_(image_, &changes_) { changes_.version = NextVersion(); }

void Picture::SetWidth(int32_t width) { Resize(std::max(width, 0), height_); }

void Picture::SetHeight(int32_t height) { Resize(width_, std::max(height, 0)); }

void Picture::Resize(int32_t width, int32_t height)
{
    if (width == width_ && height == height_) return;
    width_ = width;
    height_ = height;
    changes_ = PictureChanges{NextVersion(), ChangedArea(width, height), {}};
    EndDeferring();
    copiedFrom_ = nullptr;
    lastCopyWhole_ = true;
    marksBeforeCopy_.clear();
    if (width == 0 || height == 0) {
        image_ = QImage();
        return;
    }
    image_ = memory_ ? memory_->Provide(width, height) : QImage();
    if (image_.isNull()) image_ = QImage(width, height, QImage::Format_ARGB32_Premultiplied);
    image_.setDevicePixelRatio(ratio_);
    image_.fill(Qt::white);
}

void Picture::SetDevicePixelRatio(double ratio)
{
    ratio_ = ratio > 0 ? ratio : 1.0;
    if (!image_.isNull()) image_.setDevicePixelRatio(ratio_);
}

void Picture::CopyArea(const Picture& source, const ChangedArea& area)
{
    if (area.IsWhole()) {
        std::memcpy(image_.bits(), source.image_.constBits(), size_t(image_.sizeInBytes()));
        return;
    }
    uchar* const bits = image_.bits();
    const uchar* const from = source.image_.constBits();
    const qsizetype stride = image_.bytesPerLine(), fromStride = source.image_.bytesPerLine();
    for (const PixelRect& rect : area.Rects()) {
        const qsizetype offset = qsizetype(rect.x) * 4, length = qsizetype(rect.width) * 4;
        for (int row = rect.y; row < rect.y + rect.height; ++row)
            std::memcpy(bits + row * stride + offset, from + row * fromStride + offset, size_t(length));
    }
}

void Picture::EndDeferring()
{
    canvas_.Defer(false);
    redrawFrom_ = nullptr;
}

ChangedArea Picture::CopyFrom(const Picture& source)
{
    EndDeferring();
    if (&source == this || image_.isNull() || source.image_.isNull()) return ChangedArea(width_, height_);
    const bool sameSize = source.width_ == width_ && source.height_ == height_;
    ChangedArea area = ChangedArea::Whole(width_, height_);
    if (sameSize) {
        const bool onlyDrawn = copiedFrom_ == &source && copiedVersion_ == source.changes_.version;
        if (onlyDrawn) area = changes_.drawn;
        CopyArea(source, area);
        lastCopyWhole_ = !onlyDrawn;
        marksBeforeCopy_ = onlyDrawn ? std::move(changes_.marks) : std::vector<DrawingMark>{};
        copiedFrom_ = &source;
        copiedVersion_ = source.changes_.version;
    } else {
        lastCopyWhole_ = true;
        marksBeforeCopy_.clear();
        QImage stretched = source.image_;
        stretched.setDevicePixelRatio(1.0);
        image_.setDevicePixelRatio(1.0);
        {
            QPainter painter(&image_);
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.drawImage(QRect(0, 0, width_, height_), stretched);
        }
        image_.setDevicePixelRatio(ratio_);
        copiedFrom_ = nullptr;
    }
    changes_ = PictureChanges{NextVersion(), ChangedArea(width_, height_), {}};
    return area;
}

void Picture::BeginRedraw(const Picture& source)
{
    const bool fromSameSource = &source != this && !image_.isNull() && !source.image_.isNull() &&
                                source.width_ == width_ && source.height_ == height_ && copiedFrom_ == &source &&
                                copiedVersion_ == source.changes_.version;
    if (!fromSameSource) {
        CopyFrom(source);
        return;
    }
    // The pixels still hold the last drawing until the redraw finishes, so
    // what has been drawn since the copy keeps its area till then (a copy in
    // between takes back that area, and the noted calls were never drawn).
    marksBeforeCopy_ = std::move(changes_.marks);
    changes_ = PictureChanges{NextVersion(), std::move(changes_.drawn), {}};
    lastCopyWhole_ = false;
    redrawFrom_ = &source;
    canvas_.Defer(true);
}

ChangedArea Picture::FinishRedraw()
{
    if (!redrawFrom_) return ChangedSinceCopy();
    const Picture& source = *redrawFrom_;
    EndDeferring();
    // Outside the changed area every pixel went through the same calls on the
    // same source pixel as before: only the area is taken back and drawn again.
    ChangedArea changed = ChangedSinceCopy();
    changes_.drawn = ChangedArea(width_, height_);
    for (const DrawingMark& mark : changes_.marks) changes_.drawn.Join(mark.area);
    if (changed.Empty()) return changed;
    CopyArea(source, changed);
    canvas_.DrawNoted(changed);
    return changed;
}

void Picture::CutToEllipse()
{
    if (image_.isNull()) return;
    changes_.version = NextVersion();
    const InscribedEllipse ellipse(width_, height_);
    for (int y = 0; y < height_; ++y) {
        QRgb* const line = reinterpret_cast<QRgb*>(image_.scanLine(y));
        int left, right, innerLeft, innerRight;
        ellipse.Row(y, left, right, innerLeft, innerRight);
        for (int x = 0; x < width_; ++x) {
            if (x >= innerLeft && x <= innerRight) {
                x = innerRight;
                continue;
            }
            const uint32_t alpha = x < left || x > right ? 0 : ellipse.Alpha(x, y);
            if (alpha == 255) continue;
            const QRgb pixel = line[x];
            line[x] = alpha == 0 ? 0 : qPremultiply(qRgba(qRed(pixel), qGreen(pixel), qBlue(pixel), int(alpha)));
        }
    }
}

ChangedArea Picture::ChangedSinceCopy() const
{
    if (lastCopyWhole_) return ChangedArea::Whole(width_, height_);
    ChangedArea changed(width_, height_);
    const std::vector<DrawingMark>& before = marksBeforeCopy_;
    const std::vector<DrawingMark>& now = changes_.marks;
    for (size_t i = 0; i < std::max(before.size(), now.size()); ++i) {
        const bool same = i < before.size() && i < now.size() && before[i].call == now[i].call;
        if (same) continue;
        if (i < before.size()) changed.Join(before[i].area);
        if (i < now.size()) changed.Join(now[i].area);
    }
    return changed;
}

}  // namespace platform
