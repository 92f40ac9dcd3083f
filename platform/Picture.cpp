#include "Picture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include <QPainter>

namespace platform {

namespace {

// Shapes are covered analytically: each pixel takes the share of the shape
// that a one-pixel ramp across the edge gives it (antialiased, so the round
// face and the slanted hands stay smooth at every size). Per row, the pixels
// well inside are filled without any distance work, which keeps a second's
// hands to a few microseconds; QPainter's stroker costs several times a
// whole-picture copy for the same lines.

struct Interval {
    double left = 1.0;
    double right = 0.0;  // left > right: empty
    bool Empty() const { return left > right; }
    void Join(const Interval& other)
    {
        if (other.Empty()) return;
        if (Empty()) *this = other;
        else {
            left = std::min(left, other.left);
            right = std::max(right, other.right);
        }
    }
};

// Where the ellipse of centre (cx, cy) and radii rx, ry crosses the row y.
Interval EllipseRow(double cx, double cy, double rx, double ry, double y)
{
    if (rx <= 0 || ry <= 0 || std::abs(y - cy) > ry) return {};
    const double t = (y - cy) / ry;
    const double half = rx * std::sqrt(1 - t * t);
    return {cx - half, cx + half};
}

// Approximate distance from p to the ellipse's outline, negative inside.
double EllipseDistance(double cx, double cy, double rx, double ry, double x, double y)
{
    const double u = (x - cx) / rx;
    const double v = (y - cy) / ry;
    const double k0 = std::sqrt(u * u + v * v);
    const double k1 = std::sqrt(u * u / (rx * rx) + v * v / (ry * ry));
    if (k1 == 0) return -std::min(rx, ry);
    return k0 * (k0 - 1) / k1;
}

// The segment from a to b widened by radius r, with round ends.
class Capsule {
public:
    Capsule(double ax, double ay, double bx, double by, double r) : ax_(ax), ay_(ay), bx_(bx), by_(by), r_(r)
    {
        length_ = std::sqrt((bx - ax) * (bx - ax) + (by - ay) * (by - ay));
        if (length_ > 0) {
            ux_ = (bx - ax) / length_;
            uy_ = (by - ay) / length_;
            invUx_ = ux_ != 0 ? 1 / ux_ : 0;
            invUy_ = uy_ != 0 ? 1 / uy_ : 0;
        }
    }

    double Radius() const { return r_; }
    double Top() const { return std::min(ay_, by_) - r_; }
    double Bottom() const { return std::max(ay_, by_) + r_; }

    // Inside the band between the ends the distance is the plain distance
    // across the segment; only the round ends need a square root.
    double Distance(double x, double y) const
    {
        const double px = x - ax_, py = y - ay_;
        const double along = px * ux_ + py * uy_;
        if (length_ > 0 && along > 0 && along < length_) return std::abs(px * uy_ - py * ux_) - r_;
        const double ex = along <= 0 ? px : x - bx_, ey = along <= 0 ? py : y - by_;
        return std::sqrt(ex * ex + ey * ey) - r_;
    }

    // The capsule of radius rr crossing row y: both end discs and the band
    // between them; the shape is convex, so the parts join into one interval.
    Interval Row(double y, double rr) const
    {
        if (rr <= 0) return {};
        Interval row = EllipseRow(ax_, ay_, rr, rr, y);
        row.Join(EllipseRow(bx_, by_, rr, rr, y));
        if (length_ == 0) return row;
        const double py = y - ay_;
        Interval band{-HUGE_VAL, HUGE_VAL};
        // Along the segment: (x - ax) ux lies in [-py uy, length - py uy].
        Limit(band, ux_, invUx_, -py * uy_, length_ - py * uy_);
        // Across it: (x - ax) uy lies in [py ux - rr, py ux + rr].
        Limit(band, uy_, invUy_, py * ux_ - rr, py * ux_ + rr);
        if (band.Empty()) return row;
        row.Join(Interval{ax_ + band.left, ax_ + band.right});
        return row;
    }

private:
    // Narrows the interval to the d with lo <= slope * d <= hi.
    static void Limit(Interval& interval, double slope, double inverse, double lo, double hi)
    {
        if (interval.Empty()) return;
        if (slope == 0) {
            if (lo > 0 || hi < 0) interval = {};
            return;
        }
        double a = lo * inverse, b = hi * inverse;
        if (a > b) std::swap(a, b);
        interval.left = std::max(interval.left, a);
        interval.right = std::min(interval.right, b);
    }

    double ax_, ay_, bx_, by_, r_;
    double length_ = 0, ux_ = 0, uy_ = 0, invUx_ = 0, invUy_ = 0;
};

// The nearest integers above and below v, held within [lo, hi]. Plain
// truncation after clamping: std::ceil and std::floor cost more than all the
// rest of a row.
inline int CeilWithin(double v, int lo, int hi)
{
    v = std::clamp(v, double(lo), double(hi));
    const int i = int(v);
    return i + (i < v);
}

inline int FloorWithin(double v, int lo, int hi)
{
    v = std::clamp(v, double(lo), double(hi));
    const int i = int(v);
    return i - (i > v);
}

inline void Blend(QRgb& pixel, QRgb colour, uint32_t alpha)  // alpha 0..256
{
    const uint32_t rb = ((colour & 0xFF00FF) * alpha + (pixel & 0xFF00FF) * (256 - alpha)) >> 8;
    const uint32_t g = ((colour & 0x00FF00) * alpha + (pixel & 0x00FF00) * (256 - alpha)) >> 8;
    pixel = 0xFF000000 | (rb & 0xFF00FF) | (g & 0x00FF00);
}

// Covers a shape row by row between the pixel rows whose centres lie in
// [top, bottom]. outer(y) holds every pixel centre the shape touches. inner(y)
// lies within it: the centres fully inside the shape (solid) or fully outside
// it (a ring's middle); only the pixels between the two get distance(x, y),
// negative inside.
enum class Inner { Solid, Hole };

template <class Outer, class InnerRow, class Distance>
void Cover(QImage& image, QRgb colour, double top, double bottom, Outer outer, Inner kind, InnerRow inner,
           Distance distance)
{
    const int width = image.width();
    uchar* const bits = image.bits();  // detaches once, not once a row
    const qsizetype stride = image.bytesPerLine();
    const int firstRow = CeilWithin(top - 0.5, 0, image.height());
    const int lastRow = FloorWithin(bottom - 0.5, -1, image.height() - 1);
    // Pixel columns whose centres lie in the interval, within the picture.
    auto columns = [width](const Interval& span, int& first, int& last) {
        first = CeilWithin(span.left - 0.5, 0, width);
        last = FloorWithin(span.right - 0.5, -1, width - 1);
    };
    for (int row = firstRow; row <= lastRow; ++row) {
        const double y = row + 0.5;
        const Interval span = outer(y);
        if (span.Empty()) continue;
        int first, last;
        columns(span, first, last);
        if (first > last) continue;
        QRgb* line = reinterpret_cast<QRgb*>(bits + row * stride);
        auto edge = [&](int from, int to) {
            for (int x = from; x <= to; ++x) {
                const double coverage = 0.5 - distance(x + 0.5, y);
                if (coverage <= 0) continue;
                if (coverage >= 1) line[x] = colour;
                else Blend(line[x], colour, uint32_t(coverage * 256 + 0.5));
            }
        };
        const Interval middle = inner(y);
        int innerFirst = last + 1, innerLast = last;
        if (!middle.Empty()) {
            columns(middle, innerFirst, innerLast);
            innerFirst = std::max(innerFirst, first);
            innerLast = std::min(innerLast, last);
        }
        if (innerFirst > innerLast) {
            edge(first, last);
            continue;
        }
        edge(first, innerFirst - 1);
        if (kind == Inner::Solid) std::fill(line + innerFirst, line + innerLast + 1, colour);
        edge(innerLast + 1, last);
    }
}

// Fills the ellipse of centre (cx, cy) and radii rx, ry.
void FillEllipse(QImage& image, QRgb colour, double cx, double cy, double rx, double ry)
{
    rx = std::max(rx, 0.25);
    ry = std::max(ry, 0.25);
    Cover(
        image, colour, cy - ry - 0.5, cy + ry + 0.5,
        [&](double y) { return EllipseRow(cx, cy, rx + 0.5, ry + 0.5, y); }, Inner::Solid,
        [&](double y) { return EllipseRow(cx, cy, rx - 0.5, ry - 0.5, y); },
        [&](double x, double y) { return EllipseDistance(cx, cy, rx, ry, x, y); });
}

// Strokes the outline of the ellipse of centre (cx, cy) and radii rx, ry with
// a pen of the given half width.
void StrokeEllipse(QImage& image, QRgb colour, double cx, double cy, double rx, double ry, double half)
{
    rx = std::max(rx, 0.25);
    ry = std::max(ry, 0.25);
    const double reach = half + 0.5;
    Cover(
        image, colour, cy - ry - reach, cy + ry + reach,
        [&](double y) { return EllipseRow(cx, cy, rx + reach, ry + reach, y); }, Inner::Hole,
        [&](double y) { return EllipseRow(cx, cy, rx - reach, ry - reach, y); },
        [&](double x, double y) { return std::abs(EllipseDistance(cx, cy, rx, ry, x, y)) - half; });
}

void StrokeLine(QImage& image, QRgb colour, const Capsule& capsule)
{
    const double r = capsule.Radius();
    Cover(
        image, colour, capsule.Top() - 0.5, capsule.Bottom() + 0.5,
        [&](double y) { return capsule.Row(y, r + 0.5); }, Inner::Solid,
        [&](double y) { return capsule.Row(y, r - 0.5); },
        [&](double x, double y) { return capsule.Distance(x, y); });
}

// The path of a box's outline runs through the centres of its outermost
// pixels: columns x1 .. x2 - 1 for the box from x1 to x2.
QRectF CentreBox(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    const double left = std::min(x1, x2) + 0.5;
    const double top = std::min(y1, y2) + 0.5;
    const double width = std::max(std::abs(double(x2) - x1) - 1.0, 0.0);
    const double height = std::max(std::abs(double(y2) - y1) - 1.0, 0.0);
    return QRectF(left, top, width, height);
}

}  // namespace

QColor ToQColor(Color color)
{
    return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

Color FromQRgb(QRgb rgb)
{
    return Color(qRed(rgb)) | (Color(qGreen(rgb)) << 8) | (Color(qBlue(rgb)) << 16);
}

ImageCanvas::ImageCanvas(QImage& image) : image_(image) {}

void ImageCanvas::SetPenColor(Color color) { pen_ = ToQColor(color).rgb(); }

void ImageCanvas::SetPenWidth(int32_t width)
{
    // Widths below one still draw one pixel wide.
    penWidth_ = std::max(width, 1);
}

void ImageCanvas::SetBrushColor(Color color) { brush_ = ToQColor(color).rgb(); }

void ImageCanvas::FillRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    if (image_.isNull()) return;
    QPainter painter(&image_);
    painter.fillRect(QRect(QPoint(std::min(x1, x2), std::min(y1, y2)),
                           QSize(std::abs(x2 - x1), std::abs(y2 - y1))),
                     QColor(brush_));
}

void ImageCanvas::Ellipse(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    if (image_.isNull()) return;
    const QRectF box = CentreBox(x1, y1, x2, y2);
    const double rx = box.width() / 2, ry = box.height() / 2, half = penWidth_ / 2.0;
    if (pen_ == brush_) {
        FillEllipse(image_, pen_, box.center().x(), box.center().y(), rx + half, ry + half);
        return;
    }
    FillEllipse(image_, brush_, box.center().x(), box.center().y(), rx, ry);
    StrokeEllipse(image_, pen_, box.center().x(), box.center().y(), rx, ry, half);
}

void ImageCanvas::Arc(int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                      int32_t startX, int32_t startY, int32_t endX, int32_t endY)
{
    if (image_.isNull()) return;
    const QRectF box = CentreBox(x1, y1, x2, y2);
    if (startX == endX && startY == endY) {
        StrokeEllipse(image_, pen_, box.center().x(), box.center().y(), box.width() / 2, box.height() / 2,
                      penWidth_ / 2.0);
        return;
    }
    // A part of the outline; the clock itself only ever strokes whole ones.
    // Angles of the two radials are measured on the ellipse scaled to a
    // circle, counter-clockwise from three o'clock, as Qt counts them.
    const QPointF centre = box.center();
    const double rx = std::max(box.width() / 2, 0.5);
    const double ry = std::max(box.height() / 2, 0.5);
    auto angle = [&](int32_t x, int32_t y) {
        return std::atan2(-(y + 0.5 - centre.y()) / ry, (x + 0.5 - centre.x()) / rx) * 180.0 / std::numbers::pi;
    };
    double span = angle(endX, endY) - angle(startX, startY);
    while (span <= 0) span += 360.0;
    QPainter painter(&image_);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(pen_), penWidth_, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawArc(box, int(std::lround(angle(startX, startY) * 16)), int(std::lround(span * 16)));
}

void ImageCanvas::MoveTo(int32_t x, int32_t y)
{
    penX_ = x;
    penY_ = y;
}

void ImageCanvas::LineTo(int32_t x, int32_t y)
{
    if (!image_.isNull())
        StrokeLine(image_, pen_, Capsule{penX_ + 0.5, penY_ + 0.5, x + 0.5, y + 0.5, penWidth_ / 2.0});
    penX_ = x;
    penY_ = y;
}

Picture::Picture() : canvas_(image_) {}

void Picture::SetWidth(int32_t width) { Resize(std::max(width, 0), height_); }

void Picture::SetHeight(int32_t height) { Resize(width_, std::max(height, 0)); }

void Picture::Resize(int32_t width, int32_t height)
{
    if (width == width_ && height == height_) return;
    width_ = width;
    height_ = height;
    if (width == 0 || height == 0) {
        image_ = QImage();
        return;
    }
    image_ = QImage(width, height, QImage::Format_RGB32);
    image_.fill(Qt::white);
}

void Picture::CopyFrom(const Picture& source)
{
    if (&source == this || image_.isNull() || source.image_.isNull()) return;
    if (source.width_ == width_ && source.height_ == height_) {
        std::memcpy(image_.bits(), source.image_.constBits(), size_t(image_.sizeInBytes()));
        return;
    }
    QPainter painter(&image_);
    painter.drawImage(QRect(0, 0, width_, height_), source.image_);
}

}  // namespace platform
