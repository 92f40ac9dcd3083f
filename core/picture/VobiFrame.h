#pragma once
// The arithmetic of the clock's normalized frame, without any picture: the
// frame values a picture's size gives, a normalized point's pixel and a pen
// factor's width. VobiGraph keeps the values of the pictures it draws and
// draws with these rules; they are part of the core, so they are checked
// without a display and on every system.
//
// Normalized frame: X runs from -1 at the left edge to +1 at the right edge,
// Y from -1 at the bottom to +1 at the top, (0, 0) is the centre and the pivot
// of the hands. X and Y scale separately; pen widths scale with the smaller
// half-dimension.

#include <cstdint>

struct TPoint {
    int32_t x;
    int32_t y;
    bool operator==(const TPoint&) const = default;
};

struct TFrameValues {
    int32_t CentreX = 0;        // pixel column of X = 0
    int32_t CentreY = 0;        // pixel row of Y = 0
    int32_t HalfWidth = 0;      // pixels per unit of X
    int32_t NegHalfHeight = 0;  // pixels per unit of Y, negative: Y grows upward
    float PenScale = 0.0f;      // the smaller half-dimension
    float LineUnit = 0.0f;      // the basic pen factor and inset of the face, 2/35 (g)

    bool operator==(const TFrameValues&) const = default;
};

// The frame values of a picture of width x height pixels.
TFrameValues FrameValuesOf(int32_t width, int32_t height);

// The pixel of a normalized point: each coordinate scaled in single precision,
// rounded halves to even, then moved by the centre with overflow checked.
TPoint PixelOf(const TFrameValues& frame, float X, float Y);

// Pen width in pixels: the exact product of the factor and PenScale, rounded
// halves to even.
int32_t PenWidthOf(const TFrameValues& frame, float widthFactor);
