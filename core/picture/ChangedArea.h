#pragma once
// The part of a picture that a redraw changed, kept band by band: for every
// band of BandRows pixel rows, the columns from the leftmost to the rightmost
// pixel that may have changed. A slanted stroke covers a narrow run of columns
// in each band, where its bounding box would cover a wide square, so only a
// small part of the picture needs to leave the process after a redraw. Only
// the bands from the first to the last that hold anything are kept, so that
// a hand's area costs what its rows cost, whatever the picture's size.

#include <cstdint>
#include <vector>

namespace platform {

struct PixelRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool operator==(const PixelRect&) const = default;
};

class ChangedArea {
public:
    static constexpr int32_t BandRows = 4;

    ChangedArea() = default;
    // Nothing changed yet, in a picture of width x height pixels.
    ChangedArea(int32_t width, int32_t height);
    // Every pixel of such a picture.
    static ChangedArea Whole(int32_t width, int32_t height);

    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    bool Empty() const;
    bool IsWhole() const;
    bool Contains(int32_t x, int32_t y) const;
    // The columns of pixel row y the area holds, from left to right inclusive;
    // false when it holds none of that row.
    bool RowColumns(int32_t y, int32_t& left, int32_t& right) const;
    // The rows from the first band that holds anything to the last; false
    // when the area is empty.
    bool RowRange(int32_t& first, int32_t& last) const;
    // Whether the two areas of the same picture share a pixel.
    bool Meets(const ChangedArea& other) const;
    // The pixels both areas of the same picture hold, band by band: where a
    // call drawn again within a redraw's area can change anything. Areas of
    // different sizes share nothing.
    ChangedArea Common(const ChangedArea& other) const;

    // The pixels meeting the box from (left, top) to (right, bottom), in the
    // picture's continuous coordinates (pixel (x, y) is the unit square at x, y).
    void AddBox(double left, double top, double right, double bottom);
    // The pixels meeting the points within reach of the segment from a to b.
    void AddStroke(double ax, double ay, double bx, double by, double reach);
    // Whatever either area holds. Areas of different pictures sizes join as
    // the whole of this picture.
    void Join(const ChangedArea& other);

    // The area as rectangles, one for each run of bands with the same columns,
    // top to bottom.
    std::vector<PixelRect> Rects() const;
    PixelRect Bounds() const;

private:
    struct Columns {
        int32_t left = 1;
        int32_t right = 0;  // left > right: nothing in this band
        bool Empty() const { return left > right; }
    };
    void AddColumns(int32_t band, double left, double right);
    // The columns of a band, the bands kept grown to hold it.
    Columns& Band(int32_t band);
    // Grows the bands kept at once to hold the bands from first to last.
    void Reach(int32_t first, int32_t last);
    // The band's columns, empty outside the bands kept.
    Columns At(int32_t band) const;
    int32_t Bands() const { return (height_ + BandRows - 1) / BandRows; }
    int32_t EndBand() const { return firstBand_ + int32_t(bands_.size()); }

    int32_t width_ = 0;
    int32_t height_ = 0;
    // The bands from firstBand_ on; every band outside them is empty.
    int32_t firstBand_ = 0;
    std::vector<Columns> bands_;
};

// The rectangles, top to bottom as ChangedArea::Rects gives them, with each
// one joined into the one before it (as their bounding box) while that adds
// at most slack pixels that neither held: fewer, larger rectangles, for a
// receiver that pays more for each rectangle than for a few more pixels.
std::vector<PixelRect> JoinNearRects(const std::vector<PixelRect>& rects, int64_t slack);

}  // namespace platform
