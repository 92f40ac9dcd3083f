#include "Picture.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <numbers>

#include <QPainter>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
// Always inlined: a call per edge pixel costs as much as the sums.
[[gnu::always_inline]] inline double EllipseDistance(double cx, double cy, double rx, double ry, double x, double y)
{
    const double u = (x - cx) / rx;
    const double v = (y - cy) / ry;
    const double k0 = std::sqrt(u * u + v * v);
    const double k1 = std::sqrt(u * u / (rx * rx) + v * v / (ry * ry));
    if (k1 == 0) return -std::min(rx, ry);
    return k0 * (k0 - 1) / k1;
}

// The nearest integers above and below v, held within [lo, hi]. Plain
// truncation after clamping: std::ceil and std::floor cost more than all the
// rest of a row. Truncating the distance from the near limit, which is never
// negative, rounds the right way without testing the result; where the
// subtraction rounds, v lies so close to a whole number that the pixel it
// moves between the spans gets none or all of the colour either way.
inline int CeilWithin(double v, int lo, int hi)
{
    v = std::clamp(v, double(lo), double(hi));
    return hi - int(hi - v);
}

inline int FloorWithin(double v, int lo, int hi)
{
    v = std::clamp(v, double(lo), double(hi));
    return lo + int(v - lo);
}

inline void Blend(QRgb& pixel, QRgb colour, uint32_t alpha)  // alpha 0..256
{
#if defined(__SSE2__)
    // The channels side by side in 16-bit lanes, all in one multiply each: no
    // product or sum exceeds 255 * 256, so the lanes come out exactly as the
    // two-lane arithmetic below gives them.
    const __m128i zero = _mm_setzero_si128();
    const __m128i p = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(pixel)), zero);
    const __m128i c = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(colour)), zero);
    const __m128i a = _mm_set1_epi16(short(alpha));
    const __m128i b = _mm_sub_epi16(_mm_set1_epi16(256), a);
    const __m128i sum = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(c, a), _mm_mullo_epi16(p, b)), 8);
    pixel = 0xFF000000 | uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(sum, zero)));
#else
    const uint32_t rb = ((colour & 0xFF00FF) * alpha + (pixel & 0xFF00FF) * (256 - alpha)) >> 8;
    const uint32_t g = ((colour & 0x00FF00) * alpha + (pixel & 0x00FF00) * (256 - alpha)) >> 8;
    pixel = 0xFF000000 | (rb & 0xFF00FF) | (g & 0x00FF00);
#endif
}

// Gives the pixel its share of the colour. Without branches on the coverage,
// which an edge flips from pixel to pixel: none leaves the pixel as it was,
// full coverage gives the colour.
inline void BlendCoverage(QRgb& pixel, QRgb colour, double coverage)
{
    Blend(pixel, colour, uint32_t(std::clamp(coverage * 256 + 0.5, 0.0, 256.0)));
}

// The columns of each pixel row that a drawing may change: all of them, or
// those a redraw's area holds. Every pixel is worked out the same whatever the
// clip; the clip only leaves pixels alone.
class RowClip {
public:
    RowClip(const ChangedArea* area, int width) : area_(area), width_(width) {}

    // False when the row takes nothing.
    bool Columns(int row, int& left, int& right) const
    {
        if (!area_) {
            left = 0;
            right = width_ - 1;
            return true;
        }
        return area_->RowColumns(row, left, right);
    }

private:
    const ChangedArea* area_;
    int width_;
};

// Sets the pixels from first to last of a row, within the clip's columns, to colour.
inline void FillSpan(QRgb* line, int first, int last, int clipLeft, int clipRight, QRgb colour)
{
    first = std::max(first, clipLeft);
    last = std::min(last, clipRight);
    if (first <= last) std::fill(line + first, line + last + 1, colour);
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

    // The rows of the capsule grown to radius outer (every pixel centre the
    // stroke may touch) and shrunk to radius inner (the centres it covers
    // fully), both at once: the band's limits along the segment are the same
    // for both, and the end discs only matter near the ends.
    void Rows(double y, double outer, double inner, Interval& outerRow, Interval& innerRow) const
    {
        outerRow = {};
        innerRow = {};
        const double dyA = y - ay_, dyB = y - by_;
        Disc(ax_, dyA, outer, outerRow);
        Disc(ax_, dyA, inner, innerRow);
        if (length_ == 0) return;
        Disc(bx_, dyB, outer, outerRow);
        Disc(bx_, dyB, inner, innerRow);
        // Along the segment: (x - ax) ux lies in [-py uy, length - py uy].
        const double py = dyA;
        const double alongStart = -py * uy_;
        double lo = -HUGE_VAL, hi = HUGE_VAL;
        if (ux_ != 0) {
            lo = alongStart * invUx_;
            hi = (length_ + alongStart) * invUx_;
            if (lo > hi) std::swap(lo, hi);
        } else if (alongStart > 0 || length_ + alongStart < 0) {
            return;
        }
        // Across it: (x - ax) uy lies in [py ux - r, py ux + r].
        const double across = py * ux_;
        auto band = [&](double r, Interval& row) {
            if (r <= 0) return;
            double left = lo, right = hi;
            if (uy_ != 0) {
                const double centre = across * invUy_, half = r * std::abs(invUy_);
                left = std::max(left, centre - half);
                right = std::min(right, centre + half);
            } else if (across - r > 0 || across + r < 0) {
                return;
            }
            if (left <= right) row.Join(Interval{ax_ + left, ax_ + right});
        };
        band(outer, outerRow);
        band(inner, innerRow);
    }

    // The rows whose centres lie farther than reach from both ends, above
    // and below, between the ends: there the capsule is only its band, the
    // same width in every row, and every pixel's distance is the one across
    // the segment. Empty (first > last) for a segment too flat to have any.
    void BandRows(double reach, int& first, int& last) const
    {
        const double top = std::min(ay_, by_) + reach, bottom = std::max(ay_, by_) - reach;
        first = int(std::floor(top - 0.5)) + 1;
        last = int(std::ceil(bottom - 0.5)) - 1;
        if (length_ == 0 || uy_ == 0) first = last + 1;
    }

    // Strokes the band rows from first to last: the pixel centres within
    // 0.5 of the band's edge get their share, those inside it the colour.
    void CoverBand(QImage& image, QRgb colour, int first, int last, const RowClip& clip) const
    {
        const int width = image.width();
        uchar* const bits = image.bits();
        const qsizetype stride = image.bytesPerLine();
        // Where the segment crosses a row moves by a fixed step from row to
        // row; the band is as wide as the radius seen along the row.
        const double step = ux_ * invUy_;
        const double outerHalf = (r_ + 0.5) * std::abs(invUy_), innerHalf = (r_ - 0.5) * std::abs(invUy_);
        for (int row = first; row <= last; ++row) {
            int clipLeft, clipRight;
            if (!clip.Columns(row, clipLeft, clipRight)) continue;
            const double y = row + 0.5, py = y - ay_;
            const double centre = ax_ + py * step;
            const int left = CeilWithin(centre - outerHalf - 0.5, 0, width);
            const int right = FloorWithin(centre + outerHalf - 0.5, -1, width - 1);
            if (left > right) continue;
            int innerLeft = right + 1, innerRight = right;
            if (innerHalf > 0) {
                innerLeft = std::max(CeilWithin(centre - innerHalf - 0.5, 0, width), left);
                innerRight = std::min(FloorWithin(centre + innerHalf - 0.5, -1, width - 1), right);
                if (innerLeft > innerRight) innerLeft = right + 1, innerRight = right;
            }
            QRgb* const line = reinterpret_cast<QRgb*>(bits + row * stride);
            const double across = py * ux_;
            auto ramp = [&](int from, int to) {
                from = std::max(from, clipLeft);
                to = std::min(to, clipRight);
                for (int x = from; x <= to; ++x) {
                    const double px = (x + 0.5) - ax_;
                    const double distance = std::abs(px * uy_ - across) - r_;
                    BlendCoverage(line[x], colour, 0.5 - distance);
                }
            };
            ramp(left, innerLeft - 1);
            FillSpan(line, innerLeft, innerRight, clipLeft, clipRight, colour);
            ramp(innerRight + 1, right);
        }
    }

private:
    // Where the disc of radius r about (cx, y - dy) crosses the row y.
    static void Disc(double cx, double dy, double r, Interval& row)
    {
        if (r <= 0 || std::abs(dy) > r) return;
        const double half = std::sqrt(r * r - dy * dy);
        row.Join(Interval{cx - half, cx + half});
    }

    double ax_, ay_, bx_, by_, r_;
    double length_ = 0, ux_ = 0, uy_ = 0, invUx_ = 0, invUy_ = 0;
};

// Covers a shape row by row over the pixel rows from first to last. rows(y,
// outer, inner) gives two spans of the row y: outer holds every pixel centre
// the shape touches; inner lies within it and holds the centres fully inside
// the shape (solid) or fully outside it (a ring's middle). Only the pixels
// between the two get distance(x, y), negative inside, so the spans need only
// be close: a pixel the spans leave to the distance comes out the same.
enum class Inner { Solid, Hole };

template <class Rows, class Distance>
void Cover(QImage& image, QRgb colour, int firstRow, int lastRow, Rows rows, Inner kind, Distance distance,
           const RowClip& clip)
{
    const int width = image.width();
    uchar* const bits = image.bits();  // detaches once, not once a row
    const qsizetype stride = image.bytesPerLine();
    firstRow = std::max(firstRow, 0);
    lastRow = std::min(lastRow, image.height() - 1);
    // Pixel columns whose centres lie in the interval, within the picture.
    auto columns = [width](const Interval& span, int& first, int& last) {
        first = CeilWithin(span.left - 0.5, 0, width);
        last = FloorWithin(span.right - 0.5, -1, width - 1);
    };
    for (int row = firstRow; row <= lastRow; ++row) {
        int clipLeft, clipRight;
        if (!clip.Columns(row, clipLeft, clipRight)) continue;
        const double y = row + 0.5;
        Interval span, middle;
        rows(y, span, middle);
        if (span.Empty()) continue;
        int first, last;
        columns(span, first, last);
        if (first > last) continue;
        QRgb* line = reinterpret_cast<QRgb*>(bits + row * stride);
        auto edge = [&](int from, int to) {
            from = std::max(from, clipLeft);
            to = std::min(to, clipRight);
            for (int x = from; x <= to; ++x) BlendCoverage(line[x], colour, 0.5 - distance(x + 0.5, y));
        };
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
        if (kind == Inner::Solid) FillSpan(line, innerFirst, innerLast, clipLeft, clipRight, colour);
        edge(innerLast + 1, last);
    }
}

// The pixel rows whose centres lie in [top, bottom].
int FirstRow(double top, const QImage& image) { return CeilWithin(top - 0.5, 0, image.height()); }
int LastRow(double bottom, const QImage& image) { return FloorWithin(bottom - 0.5, -1, image.height() - 1); }

// Fills the ellipse of centre (cx, cy) and radii rx, ry.
void FillEllipse(QImage& image, QRgb colour, double cx, double cy, double rx, double ry, const RowClip& clip)
{
    rx = std::max(rx, 0.25);
    ry = std::max(ry, 0.25);
    Cover(
        image, colour, FirstRow(cy - ry - 0.5, image), LastRow(cy + ry + 0.5, image),
        [&](double y, Interval& outer, Interval& inner) {
            outer = EllipseRow(cx, cy, rx + 0.5, ry + 0.5, y);
            inner = EllipseRow(cx, cy, rx - 0.5, ry - 0.5, y);
        },
        Inner::Solid, [&](double x, double y) { return EllipseDistance(cx, cy, rx, ry, x, y); }, clip);
}

// Strokes the outline of the ellipse of centre (cx, cy) and radii rx, ry with
// a pen of the given half width.
void StrokeEllipse(QImage& image, QRgb colour, double cx, double cy, double rx, double ry, double half,
                   const RowClip& clip)
{
    rx = std::max(rx, 0.25);
    ry = std::max(ry, 0.25);
    const double reach = half + 0.5;
    Cover(
        image, colour, FirstRow(cy - ry - reach, image), LastRow(cy + ry + reach, image),
        [&](double y, Interval& outer, Interval& inner) {
            outer = EllipseRow(cx, cy, rx + reach, ry + reach, y);
            inner = EllipseRow(cx, cy, rx - reach, ry - reach, y);
        },
        Inner::Hole, [&](double x, double y) { return std::abs(EllipseDistance(cx, cy, rx, ry, x, y)) - half; },
        clip);
}

// A stroke is its band between the ends, covered row by row with the width
// and the distance of the band alone, and the rows near the two round ends,
// covered with the full shape and distance.
void StrokeLine(QImage& image, QRgb colour, const Capsule& capsule, const RowClip& clip)
{
    const double r = capsule.Radius();
    const int first = FirstRow(capsule.Top() - 0.5, image), last = LastRow(capsule.Bottom() + 0.5, image);
    int bandFirst, bandLast;
    capsule.BandRows(r + 0.5, bandFirst, bandLast);
    bandFirst = std::max(bandFirst, first);
    bandLast = std::min(bandLast, last);
    auto ends = [&](int from, int to) {
        Cover(
            image, colour, from, to,
            [&](double y, Interval& outer, Interval& inner) { capsule.Rows(y, r + 0.5, r - 0.5, outer, inner); },
            Inner::Solid, [&](double x, double y) { return capsule.Distance(x, y); }, clip);
    };
    if (bandFirst > bandLast) {
        ends(first, last);
        return;
    }
    ends(first, bandFirst - 1);
    capsule.CoverBand(image, colour, bandFirst, bandLast, clip);
    ends(bandLast + 1, last);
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
// The share of each pixel that the ellipse inscribed in a width x height
// picture covers, 0 to 255, with the same one-pixel ramp across its edge as
// the drawing's: what a window cut to that ellipse shows of each pixel.
class InscribedEllipse {
public:
    InscribedEllipse(int width, int height)
        : width_(width), cx_(width / 2.0), cy_(height / 2.0), rx_(width / 2.0), ry_(height / 2.0)
    {
    }

    // The columns of row y the ellipse may cover at all, [left, right], and
    // those it covers whole without a doubt, [innerLeft, innerRight].
    void Row(int y, int& left, int& right, int& innerLeft, int& innerRight) const
    {
        const Interval outer = EllipseRow(cx_, cy_, rx_ + 1, ry_ + 1, y + 0.5);
        const Interval inner = EllipseRow(cx_, cy_, rx_ - 1.5, ry_ - 1.5, y + 0.5);
        left = 1, right = 0, innerLeft = 1, innerRight = 0;
        if (!outer.Empty()) {
            left = std::max(0, int(std::floor(outer.left)) - 1);
            right = std::min(width_ - 1, int(std::ceil(outer.right)));
        }
        if (!inner.Empty()) {
            innerLeft = int(std::ceil(inner.left - 0.5));
            innerRight = int(std::floor(inner.right - 0.5));
        }
    }

    uint32_t Alpha(int x, int y) const
    {
        const double distance = EllipseDistance(cx_, cy_, rx_, ry_, x + 0.5, y + 0.5);
        return uint32_t(std::lround(std::clamp(0.5 - distance, 0.0, 1.0) * 255));
    }

private:
    int width_;
    double cx_, cy_, rx_, ry_;
};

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
        const QRect box(QPoint(std::min(x1, x2), std::min(y1, y2)), QSize(std::abs(x2 - x1), std::abs(y2 - y1)));
        touch(box.left(), box.top(), box.right(), box.bottom());
        break;
    }
    case EllipseCall: {
        const QRectF box = CentreBox(x1, y1, x2, y2);
        const double half = penWidth / 2.0;
        touch(box.left() - half - 1, box.top() - half - 1, box.right() + half + 1, box.bottom() + half + 1);
        break;
    }
    case ArcCall: {
        const QRectF box = CentreBox(x1, y1, x2, y2);
        const double reach = penWidth / 2.0 + 1;
        touch(box.left() - reach, box.top() - reach, box.right() + reach, box.bottom() + reach);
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

void ImageCanvas::Draw(const DrawingCall& call, const ChangedArea* clip)
{
    const QRgb pen = QRgb(call[1]), brush = QRgb(call[2]);
    const int32_t penWidth = int32_t(call[3]);
    const int32_t x1 = int32_t(call[4]), y1 = int32_t(call[5]), x2 = int32_t(call[6]), y2 = int32_t(call[7]);
    const RowClip rows(clip, image_.width());
    switch (call[0]) {
    case FillRectCall: {
        // In device pixels, whatever pixel ratio the image is marked with.
        const QRect box(QPoint(std::min(x1, x2), std::min(y1, y2)), QSize(std::abs(x2 - x1), std::abs(y2 - y1)));
        const QRect clipped = box & QRect(0, 0, image_.width(), image_.height());
        if (clipped.isEmpty()) return;
        uchar* const bits = image_.bits();
        const qsizetype stride = image_.bytesPerLine();
        for (int row = clipped.top(); row <= clipped.bottom(); ++row) {
            int clipLeft, clipRight;
            if (!rows.Columns(row, clipLeft, clipRight)) continue;
            QRgb* const line = reinterpret_cast<QRgb*>(bits + row * stride);
            FillSpan(line, clipped.left(), clipped.right(), clipLeft, clipRight, brush);
        }
        return;
    }
    case EllipseCall: {
        const QRectF box = CentreBox(x1, y1, x2, y2);
        const double rx = box.width() / 2, ry = box.height() / 2, half = penWidth / 2.0;
        if (pen == brush) {
            FillEllipse(image_, pen, box.center().x(), box.center().y(), rx + half, ry + half, rows);
            return;
        }
        FillEllipse(image_, brush, box.center().x(), box.center().y(), rx, ry, rows);
        StrokeEllipse(image_, pen, box.center().x(), box.center().y(), rx, ry, half, rows);
        return;
    }
    case ArcCall: {
        const QRectF box = CentreBox(x1, y1, x2, y2);
        const int32_t startX = int32_t(call[8]), startY = int32_t(call[9]), endX = int32_t(call[10]),
                      endY = int32_t(call[11]);
        if (startX == endX && startY == endY) {
            StrokeEllipse(image_, pen, box.center().x(), box.center().y(), box.width() / 2, box.height() / 2,
                          penWidth / 2.0, rows);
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
        StrokeLine(image_, pen, Capsule{x1 + 0.5, y1 + 0.5, x2 + 0.5, y2 + 0.5, penWidth / 2.0}, rows);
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

std::vector<PixelRect> EllipseCover(int width, int height)
{
    std::vector<PixelRect> rows;
    const InscribedEllipse ellipse(width, height);
    for (int y = 0; y < height; ++y) {
        int left, right, innerLeft, innerRight;
        ellipse.Row(y, left, right, innerLeft, innerRight);
        auto covered = [&](int x) { return (x >= innerLeft && x <= innerRight) || ellipse.Alpha(x, y) > 0; };
        while (left <= right && !covered(left)) ++left;
        while (right >= left && !covered(right)) --right;
        if (left <= right) rows.push_back({left, y, right - left + 1, 1});
    }
    return rows;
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
