/*
 * Records which part of a picture has changed, as one range of columns for each horizontal band of
 * BandRows rows. Boxes and strokes are added in continuous coordinates and rounded outwards, so
 * the area may cover more than was drawn. Only a contiguous run of bands is stored, starting at
 * firstBand_; Reach and Band extend it, and the queries treat bands outside it as empty. Areas can
 * be joined, intersected and tested against each other, and Rects turns the result into pixel
 * rectangles, which JoinNearRects can merge further.
 */
#include "ChangedArea.h"

#include <algorithm>
#include <cmath>

namespace platform {

// Negative sizes become 0, and an area without width or height takes in no shapes.
ChangedArea::ChangedArea(int32_t width, int32_t height) : width_(std::max(width, 0)), height_(std::max(height, 0)) {}

ChangedArea ChangedArea::Whole(int32_t width, int32_t height)
{
    ChangedArea area(width, height);
    if (area.width_ > 0) area.bands_.assign(size_t(area.Bands()), Columns{0, area.width_ - 1});
    return area;
}

// Returns the band's entry, first growing the run to include it; bands in between start empty.
// With bands 5 and 6 stored, Band(3) inserts two in front and sets firstBand_ to 3, and Band(8)
// then resizes the run to six. Growth can move the storage, so a returned reference must not be
// kept across another call that grows it.
ChangedArea::Columns& ChangedArea::Band(int32_t band)
{
    if (bands_.empty()) {
        firstBand_ = band;
        bands_.resize(1);
    } else if (band < firstBand_) {
        bands_.insert(bands_.begin(), size_t(firstBand_ - band), Columns{});
        firstBand_ = band;
    } else if (band >= EndBand()) {
        bands_.resize(size_t(band - firstBand_ + 1));
    }
    return bands_[size_t(band - firstBand_)];
}

// Grows the run to both ends at once, so that the callers' loops do not extend it band by band. An
// inverted range does nothing, which is how callers pass "no bands".
void ChangedArea::Reach(int32_t first, int32_t last)
{
    if (first > last) return;
    Band(first);
    Band(last);
}

ChangedArea::Columns ChangedArea::At(int32_t band) const
{
    if (band < firstBand_ || band >= EndBand()) return Columns{};
    return bands_[size_t(band - firstBand_)];
}

bool ChangedArea::Empty() const
{
    // Looks at the entries and not just at the size, because Reach can leave bands that no columns
    // were added to.
    return std::all_of(bands_.begin(), bands_.end(), [](const Columns& band) { return band.Empty(); });
}

bool ChangedArea::IsWhole() const
{
    return width_ > 0 && int32_t(bands_.size()) == Bands() && std::all_of(bands_.begin(), bands_.end(), [this](const Columns& band) {
               return band.left == 0 && band.right == width_ - 1;
           });
}

bool ChangedArea::Contains(int32_t x, int32_t y) const
{
    // Negative rows must be turned away before the division, which rounds towards zero and could
    // map row -1 to band 0.
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return false;
    const Columns band = At(y / BandRows);
    return x >= band.left && x <= band.right;
}

// The columns are inclusive and mean something only when the result is true: an empty band still
// writes to them, and a row outside the picture leaves them untouched.
bool ChangedArea::RowColumns(int32_t y, int32_t& left, int32_t& right) const
{
    if (y < 0 || y >= height_) return false;
    const Columns band = At(y / BandRows);
    left = band.left;
    right = band.right;
    return !band.Empty();
}

// Trims empty bands at both ends, but empty ones in the middle stay within the range. The last row
// is cut at the picture's edge: with 8-row bands and a height of 20, bands 1 and 2 give rows 8 to
// 19.
bool ChangedArea::RowRange(int32_t& first, int32_t& last) const
{
    int32_t from = 0, to = int32_t(bands_.size()) - 1;
    while (from <= to && bands_[size_t(from)].Empty()) ++from;
    while (to >= from && bands_[size_t(to)].Empty()) --to;
    if (from > to) return false;
    first = (firstBand_ + from) * BandRows;
    last = std::min((firstBand_ + to + 1) * BandRows, height_) - 1;
    return true;
}

bool ChangedArea::Meets(const ChangedArea& other) const
{
    // Areas of pictures of different sizes cannot be compared by column, so two non-empty ones
    // count as meeting. Common returns an empty area in the same case.
    if (other.width_ != width_ || other.height_ != height_) return !Empty() && !other.Empty();
    const int32_t first = std::max(firstBand_, other.firstBand_), end = std::min(EndBand(), other.EndBand());
    for (int32_t band = first; band < end; ++band) {
        const Columns& a = bands_[size_t(band - firstBand_)];
        const Columns& b = other.bands_[size_t(band - other.firstBand_)];
        if (!a.Empty() && !b.Empty() && a.left <= b.right && b.left <= a.right) return true;
    }
    return false;
}

ChangedArea ChangedArea::Common(const ChangedArea& other) const
{
    ChangedArea common(width_, height_);
    if (other.width_ != width_ || other.height_ != height_) return common;
    const int32_t first = std::max(firstBand_, other.firstBand_), end = std::min(EndBand(), other.EndBand());
    // Does nothing when the two runs share no band, and the loop below then does not run either.
    common.Reach(first, end - 1);
    for (int32_t band = first; band < end; ++band) {
        const Columns& a = bands_[size_t(band - firstBand_)];
        const Columns& b = other.bands_[size_t(band - other.firstBand_)];
        const Columns both{std::max(a.left, b.left), std::min(a.right, b.right)};
        if (!a.Empty() && !b.Empty() && !both.Empty()) common.Band(band) = both;
    }
    return common;
}

void ChangedArea::AddColumns(int32_t band, double left, double right)
{
    // Written as a negation so that a NaN is refused as well.
    if (width_ == 0 || !(left <= right)) return;
    // Pixel x meets [left, right] when x + 1 > left and x < right; one more
    // on each side keeps rounding in the rasteriser inside the area.
    const double first = std::floor(left) - 1, last = std::ceil(right) + 1;
    if (last < 0 || first > width_ - 1) return;
    // Clipping is done in double, so a coordinate far outside the picture never reaches the
    // conversion to int32_t. In a wide picture, 10.2 to 12.5 becomes columns 9 to 14.
    const int32_t from = int32_t(std::max(first, 0.0)), to = int32_t(std::min(last, double(width_ - 1)));
    Columns& columns = Band(band);
    if (columns.Empty()) columns = Columns{from, to};
    else {
        // A band holds a single range, so the gap between two shapes is included: 5 to 8 and 20 to
        // 22 become 5 to 22.
        columns.left = std::min(columns.left, from);
        columns.right = std::max(columns.right, to);
    }
}

// The bands meeting the rows from top to bottom (continuous), within the picture.
static void BandRange(double top, double bottom, int32_t height, int32_t& first, int32_t& last)
{
    const double firstRow = std::max(std::floor(top) - 1, 0.0);
    const double lastRow = std::min(std::ceil(bottom) + 1, double(height - 1));
    first = int32_t(firstRow) / ChangedArea::BandRows;
    // A span outside the picture must give last = first - 1, so that Reach and the callers' loops
    // do nothing. Rows -9 to -5 give a firstRow of 0 and a lastRow of -4, which the rounding
    // division could otherwise turn into band 0.
    last = lastRow < firstRow ? first - 1 : int32_t(lastRow) / ChangedArea::BandRows;
}

void ChangedArea::AddBox(double left, double top, double right, double bottom)
{
    if (height_ == 0 || !(top <= bottom) || !(left <= right)) return;
    int32_t first, last;
    BandRange(top, bottom, height_, first, last);
    Reach(first, last);
    for (int32_t band = first; band <= last; ++band) AddColumns(band, left, right);
}

// Covers a thick line, `reach` being the distance it extends from the segment, band by band, so
// that a slanted line does not mark its whole bounding box. From (0, 0) to (100, 100) with a reach
// of 2 and 8-row bands, band 1 looks at heights 6 to 18, takes x from 4 to 20 and, after
// AddColumns, marks columns 3 to 21.
void ChangedArea::AddStroke(double ax, double ay, double bx, double by, double reach)
{
    if (height_ == 0) return;
    reach = std::max(reach, 0.0);
    int32_t first, last;
    BandRange(std::min(ay, by) - reach, std::max(ay, by) + reach, height_, first, last);
    Reach(first, last);
    for (int32_t band = first; band <= last; ++band) {
        // Points within reach of the band's rows lie within reach of the part
        // of the segment whose height is within reach of them.
        const double top = double(band) * BandRows - reach, bottom = double(band + 1) * BandRows + reach;
        double x1, x2;
        // A horizontal segment would divide by zero below; its full width counts in each band it
        // reaches.
        if (ay == by) {
            if (ay < top || ay > bottom) continue;
            x1 = ax;
            x2 = bx;
        } else {
            // Positions along the segment, 0 at a and 1 at b, where it crosses the two heights.
            // For a segment that runs upwards t1 is the larger, hence the min and max further
            // down.
            const double t1 = std::clamp((top - ay) / (by - ay), 0.0, 1.0);
            const double t2 = std::clamp((bottom - ay) / (by - ay), 0.0, 1.0);
            const double y1 = ay + (by - ay) * t1, y2 = ay + (by - ay) * t2;
            // Clamping turns a segment that misses these heights into one of its end points, which
            // must not be marked. This happens because BandRange takes one row more on each side.
            if (std::max(y1, y2) < top || std::min(y1, y2) > bottom) continue;
            x1 = ax + (bx - ax) * t1;
            x2 = ax + (bx - ax) * t2;
        }
        AddColumns(band, std::min(x1, x2) - reach, std::max(x1, x2) + reach);
    }
}

void ChangedArea::Join(const ChangedArea& other)
{
    if (other.width_ != width_ || other.height_ != height_) {
        // Bands of another size cannot be mapped onto this picture, so any change there marks all
        // of this one.
        if (!other.Empty()) *this = Whole(width_, height_);
        return;
    }
    if (other.bands_.empty()) return;
    Reach(other.firstBand_, other.EndBand() - 1);
    for (size_t i = 0; i < other.bands_.size(); ++i) {
        const Columns& more = other.bands_[i];
        if (more.Empty()) continue;
        // Reach has made this run cover the other one, so the index is valid: if this run starts
        // at band 2 and the other at 5, its first entry is number 3 here.
        Columns& columns = bands_[size_t(other.firstBand_ - firstBand_) + i];
        if (columns.Empty()) columns = more;
        else {
            columns.left = std::min(columns.left, more.left);
            columns.right = std::max(columns.right, more.right);
        }
    }
}

// Gives rectangles from top to bottom that do not overlap. Neighbouring bands with the same
// columns become one taller rectangle; an empty band between them keeps them apart.
std::vector<PixelRect> ChangedArea::Rects() const
{
    std::vector<PixelRect> rects;
    for (int32_t band = firstBand_; band < EndBand(); ++band) {
        const Columns& columns = bands_[size_t(band - firstBand_)];
        if (columns.Empty()) continue;
        const int32_t top = band * BandRows, rows = std::min(BandRows, height_ - top);
        PixelRect* previous = rects.empty() ? nullptr : &rects.back();
        if (previous && previous->y + previous->height == top && previous->x == columns.left &&
            previous->width == columns.right - columns.left + 1) {
            previous->height += rows;
            continue;
        }
        rects.push_back(PixelRect{columns.left, top, columns.right - columns.left + 1, rows});
    }
    return rects;
}

PixelRect ChangedArea::Bounds() const
{
    // The limits start inverted, so right stays -1 when there are no rectangles and an empty
    // rectangle is returned.
    int32_t left = width_, right = -1, top = height_, bottom = -1;
    for (const PixelRect& rect : Rects()) {
        left = std::min(left, rect.x);
        right = std::max(right, rect.x + rect.width - 1);
        top = std::min(top, rect.y);
        bottom = std::max(bottom, rect.y + rect.height - 1);
    }
    if (right < left) return PixelRect{};
    return PixelRect{left, top, right - left + 1, bottom - top + 1};
}

// Merges a rectangle into the one before it when their bounding box adds at most `slack` pixels.
// Two 10 x 10 squares, one above the other with 2 rows between, have a box of 220 pixels, 20 more
// than their own, and merge from a slack of 20. Only the last result is compared, so the order of
// the input matters, and the slack applies to each merge, not to the total.
std::vector<PixelRect> JoinNearRects(const std::vector<PixelRect>& rects, int64_t slack)
{
    // Widened before multiplying, since the product of two 32-bit sides may not fit in 32 bits.
    auto area = [](const PixelRect& r) { return int64_t(r.width) * r.height; };
    std::vector<PixelRect> joined;
    for (const PixelRect& rect : rects) {
        if (!joined.empty()) {
            PixelRect& last = joined.back();
            const int32_t left = std::min(last.x, rect.x), top = std::min(last.y, rect.y);
            const int32_t right = std::max(last.x + last.width, rect.x + rect.width);
            const int32_t bottom = std::max(last.y + last.height, rect.y + rect.height);
            const PixelRect both{left, top, right - left, bottom - top};
            // Rectangles of one area never overlap, so the bounding box holds both whole.
            if (area(both) - area(last) - area(rect) <= slack) {
                last = both;
                continue;
            }
        }
        joined.push_back(rect);
    }
    return joined;
}

}  // namespace platform
