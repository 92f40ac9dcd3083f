#include "SpanRasteriser.h"

#include <algorithm>
#include <cmath>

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

inline void Blend(Pixel& pixel, Pixel colour, uint32_t alpha)  // alpha 0..256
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
inline void BlendCoverage(Pixel& pixel, Pixel colour, double coverage)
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

    // Narrows the rows from first to last to those the clip may hold any of,
    // so that a call drawn again within a few bands passes over none of its
    // other rows.
    void Narrow(int& first, int& last) const
    {
        int32_t top, bottom;
        if (!area_) return;
        if (!area_->RowRange(top, bottom)) {
            last = first - 1;
            return;
        }
        first = std::max(first, int(top));
        last = std::min(last, int(bottom));
    }

private:
    const ChangedArea* area_;
    int width_;
};

// Sets the pixels from first to last of a row, within the clip's columns, to colour.
inline void FillSpan(Pixel* line, int first, int last, int clipLeft, int clipRight, Pixel colour)
{
    first = std::max(first, clipLeft);
    last = std::min(last, clipRight);
    if (first <= last) FillPixels(line + first, last - first + 1, colour);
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
    void CoverBand(const PixelRows& pixels, Pixel colour, int first, int last, const RowClip& clip) const
    {
        const int width = pixels.width;
        // Where the segment crosses a row moves by a fixed step from row to
        // row; the band is as wide as the radius seen along the row.
        const double step = ux_ * invUy_;
        const double outerHalf = (r_ + 0.5) * std::abs(invUy_), innerHalf = (r_ - 0.5) * std::abs(invUy_);
        clip.Narrow(first, last);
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
            Pixel* const line = pixels.Row(row);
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
void Cover(const PixelRows& pixels, Pixel colour, int firstRow, int lastRow, Rows rows, Inner kind, Distance distance,
           const RowClip& clip)
{
    const int width = pixels.width;
    firstRow = std::max(firstRow, 0);
    lastRow = std::min(lastRow, pixels.height - 1);
    clip.Narrow(firstRow, lastRow);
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
        Pixel* line = pixels.Row(row);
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
int FirstRow(double top, const PixelRows& pixels) { return CeilWithin(top - 0.5, 0, pixels.height); }
int LastRow(double bottom, const PixelRows& pixels) { return FloorWithin(bottom - 0.5, -1, pixels.height - 1); }

}  // namespace

void FillPixels(Pixel* line, std::ptrdiff_t count, Pixel colour)
{
#if defined(__SSE2__)
    const __m128i four = _mm_set1_epi32(int(colour));
    for (; count >= 4; count -= 4, line += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(line), four);
#endif
    for (; count > 0; --count) *line++ = colour;
}

void FillBox(const PixelRows& pixels, Pixel colour, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
             const ChangedArea* clip)
{
    const RowClip rows(clip, pixels.width);
    const int64_t left = std::max<int64_t>(std::min(x1, x2), 0);
    const int64_t top = std::max<int64_t>(std::min(y1, y2), 0);
    const int64_t right = std::min<int64_t>(std::max(x1, x2), pixels.width) - 1;
    const int64_t bottom = std::min<int64_t>(std::max(y1, y2), pixels.height) - 1;
    for (int64_t row = top; row <= bottom; ++row) {
        int clipLeft, clipRight;
        if (!rows.Columns(int(row), clipLeft, clipRight)) continue;
        FillSpan(pixels.Row(int32_t(row)), int(left), int(right), clipLeft, clipRight, colour);
    }
}

void FillEllipse(const PixelRows& pixels, Pixel colour, double cx, double cy, double rx, double ry,
                 const ChangedArea* clip)
{
    rx = std::max(rx, 0.25);
    ry = std::max(ry, 0.25);
    Cover(
        pixels, colour, FirstRow(cy - ry - 0.5, pixels), LastRow(cy + ry + 0.5, pixels),
        [&](double y, Interval& outer, Interval& inner) {
            outer = EllipseRow(cx, cy, rx + 0.5, ry + 0.5, y);
            inner = EllipseRow(cx, cy, rx - 0.5, ry - 0.5, y);
        },
        Inner::Solid, [&](double x, double y) { return EllipseDistance(cx, cy, rx, ry, x, y); },
        RowClip(clip, pixels.width));
}

void StrokeEllipse(const PixelRows& pixels, Pixel colour, double cx, double cy, double rx, double ry, double half,
                   const ChangedArea* clip)
{
    rx = std::max(rx, 0.25);
    ry = std::max(ry, 0.25);
    const double reach = half + 0.5;
    Cover(
        pixels, colour, FirstRow(cy - ry - reach, pixels), LastRow(cy + ry + reach, pixels),
        [&](double y, Interval& outer, Interval& inner) {
            outer = EllipseRow(cx, cy, rx + reach, ry + reach, y);
            inner = EllipseRow(cx, cy, rx - reach, ry - reach, y);
        },
        Inner::Hole, [&](double x, double y) { return std::abs(EllipseDistance(cx, cy, rx, ry, x, y)) - half; },
        RowClip(clip, pixels.width));
}

// A stroke is its band between the ends, covered row by row with the width
// and the distance of the band alone, and the rows near the two round ends,
// covered with the full shape and distance.
void StrokeLine(const PixelRows& pixels, Pixel colour, double ax, double ay, double bx, double by, double half,
                const ChangedArea* clip)
{
    const Capsule capsule(ax, ay, bx, by, half);
    const RowClip rows(clip, pixels.width);
    const double r = capsule.Radius();
    const int first = FirstRow(capsule.Top() - 0.5, pixels), last = LastRow(capsule.Bottom() + 0.5, pixels);
    int bandFirst, bandLast;
    capsule.BandRows(r + 0.5, bandFirst, bandLast);
    bandFirst = std::max(bandFirst, first);
    bandLast = std::min(bandLast, last);
    auto ends = [&](int from, int to) {
        Cover(
            pixels, colour, from, to,
            [&](double y, Interval& outer, Interval& inner) { capsule.Rows(y, r + 0.5, r - 0.5, outer, inner); },
            Inner::Solid, [&](double x, double y) { return capsule.Distance(x, y); }, rows);
    };
    if (bandFirst > bandLast) {
        ends(first, last);
        return;
    }
    ends(first, bandFirst - 1);
    capsule.CoverBand(pixels, colour, bandFirst, bandLast, rows);
    ends(bandLast + 1, last);
}

CentreBox::CentreBox(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
    : left(std::min(x1, x2) + 0.5),
      top(std::min(y1, y2) + 0.5),
      width(std::max(std::abs(double(x2) - x1) - 1.0, 0.0)),
      height(std::max(std::abs(double(y2) - y1) - 1.0, 0.0))
{
}

InscribedEllipse::InscribedEllipse(int width, int height)
    : width_(width), cx_(width / 2.0), cy_(height / 2.0), rx_(width / 2.0), ry_(height / 2.0)
{
}

void InscribedEllipse::Row(int y, int& left, int& right, int& innerLeft, int& innerRight) const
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

uint32_t InscribedEllipse::Alpha(int x, int y) const
{
    const double distance = EllipseDistance(cx_, cy_, rx_, ry_, x + 0.5, y + 0.5);
    return uint32_t(std::lround(std::clamp(0.5 - distance, 0.0, 1.0) * 255));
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

}  // namespace platform
