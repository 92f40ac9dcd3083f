#pragma once
// The drawing surface of a picture: the few operations the clock's picture
// code uses, all with integer pixel arguments. Pen and brush settings persist
// between calls. Strokes are centred on their path and have round caps and
// joins; a pen width of 0 draws one pixel wide, like a width of 1.

#include <cstdint>

namespace platform {

using Color = uint32_t;  // 0x00BBGGRR: red in the low byte, blue in the third

class Canvas {
public:
    virtual ~Canvas() = default;

    virtual void SetPenColor(Color color) = 0;
    virtual void SetPenWidth(int32_t width) = 0;
    virtual void SetBrushColor(Color color) = 0;

    // Fills the pixels from (x1, y1) up to, not including, (x2, y2) with the brush.
    virtual void FillRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2) = 0;

    // The ellipse inscribed in the box of two opposite corners, in either
    // order: outline with the pen, interior with the brush.
    virtual void Ellipse(int32_t x1, int32_t y1, int32_t x2, int32_t y2) = 0;

    // Strokes the part of the box's ellipse outline that runs counter-clockwise
    // from the radial through (startX, startY) to the radial through
    // (endX, endY); equal points stroke the whole outline. Fills nothing.
    virtual void Arc(int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                     int32_t startX, int32_t startY, int32_t endX, int32_t endY) = 0;

    // LineTo strokes from the current position and makes its end the new one.
    virtual void MoveTo(int32_t x, int32_t y) = 0;
    virtual void LineTo(int32_t x, int32_t y) = 0;
};

}  // namespace platform
