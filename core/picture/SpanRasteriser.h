#pragma once
// The clock's own antialiased span rasteriser: filled and stroked ellipses
// and round-capped lines over rows of 32-bit pixels, and the share of each
// pixel that a window cut to its inscribed ellipse shows. Pure arithmetic over
// a pixel buffer, so that every pixel rule is checked without a display and on
// every system.
//
// Pixel (x, y) is the unit square whose centre is (x + 0.5, y + 0.5). Each
// pixel takes the share of the shape that a one-pixel ramp across the shape's
// edge gives it: the round face and the slanted hands stay smooth at every
// size.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "ChangedArea.h"

namespace platform {

// A pixel as the pictures hold it: 0xAARRGGBB. What the rasteriser draws is
// opaque.
using Pixel = uint32_t;

// The pixels drawn on: width x height of them, each row stride bytes after
// the one before.
struct PixelRows {
    uint8_t* bits = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    std::ptrdiff_t stride = 0;

    Pixel* Row(int32_t y) const { return reinterpret_cast<Pixel*>(bits + y * stride); }
};

// Sets count pixels from line on to colour, four at a time where the
// processor allows: the face taken back and the hands' inner spans are
// mostly long runs of one colour.
void FillPixels(Pixel* line, std::ptrdiff_t count, Pixel colour);

// Every drawing takes a clip: nullptr changes any pixel of the picture, an
// area only the pixels it holds. Each pixel is worked out the same whatever
// the clip; the clip only leaves pixels alone.

// Sets the pixels from (x1, y1) up to, not including, (x2, y2), corners in
// either order, to colour.
void FillBox(const PixelRows& pixels, Pixel colour, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
             const ChangedArea* clip);
// Fills the ellipse of centre (cx, cy) and radii rx, ry.
void FillEllipse(const PixelRows& pixels, Pixel colour, double cx, double cy, double rx, double ry,
                 const ChangedArea* clip);
// Strokes the outline of that ellipse with a pen of the given half width.
void StrokeEllipse(const PixelRows& pixels, Pixel colour, double cx, double cy, double rx, double ry, double half,
                   const ChangedArea* clip);
// Strokes the segment from a to b with a pen of the given half width and
// round ends.
void StrokeLine(const PixelRows& pixels, Pixel colour, double ax, double ay, double bx, double by, double half,
                const ChangedArea* clip);

// The path of a box's outline runs through the centres of its outermost
// pixels: columns x1 .. x2 - 1 for the box from x1 to x2.
struct CentreBox {
    CentreBox(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    double CentreX() const { return left + width / 2; }
    double CentreY() const { return top + height / 2; }

    double left;
    double top;
    double width;
    double height;
};

// The share of each pixel that the ellipse inscribed in a width x height
// picture covers, 0 to 255, with the same one-pixel ramp across its edge as
// the drawing's: what a window cut to that ellipse shows of each pixel.
class InscribedEllipse {
public:
    InscribedEllipse(int width, int height);

    // The columns of row y the ellipse may cover at all, [left, right], and
    // those it covers whole without a doubt, [innerLeft, innerRight].
    void Row(int y, int& left, int& right, int& innerLeft, int& innerRight) const;
    uint32_t Alpha(int x, int y) const;

private:
    int width_;
    double cx_, cy_, rx_, ry_;
};

// The pixel rows of a width x height picture that the ellipse inscribed in it
// covers at all, one rectangle per row (rows it misses are left out): the
// window's shape where its rim is smoothed with coverage alpha.
std::vector<PixelRect> EllipseCover(int width, int height);

}  // namespace platform
