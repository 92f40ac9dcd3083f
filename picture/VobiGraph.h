#pragma once
// The clock's two pictures, the normalized frame they are drawn in, and the
// drawing primitives.
//
// Normalized frame: X runs from -1 at the left edge to +1 at the right edge,
// Y from -1 at the bottom to +1 at the top, (0, 0) is the centre and the pivot
// of the hands. X and Y scale separately; pen widths scale with the smaller
// half-dimension.

#include <cstdint>

#include "core/store/VobiControlRegistry.h"
#include "core/picture/VobiFrame.h"
#include "platform/Picture.h"

// A picture with the drawing primitives. Boxes are (X, Y, W, H) in the frame;
// a negative W or H spans the box leftward or downward from (X, Y). A pen
// factor times PenScale, rounded, is the pen width in pixels.
class TBuffer : public platform::Picture {
public:
    // The pixel of a normalized point.
    TPoint PointAt(float X, float Y) const;
    // Ellipse in the box, filled and outlined in Colour.
    void FillOval(TColor Colour, float X, float Y, float W, float H);
    // Outline only of the ellipse in the box.
    void DrawOval(TColor Colour, float X, float Y, float W, float H, float WidthFactor);
    void DrawLine(TColor Colour, float X1, float Y1, float X2, float Y2, float WidthFactor);
    // The line wide in EdgeColour, then narrower in CoreColour on top, leaving
    // a one-pixel edge on each side of the core.
    void DrawEdgedLine(TColor CoreColour, TColor EdgeColour, float X1, float Y1, float X2, float Y2,
                       float WidthFactor);
};

// The face: head, lower face, eyes, nose, mouth, whiskers, hour marks.
class TFaceBuffer : public TBuffer {
public:
    // Sizes this picture and HandBuffer to width x height, sets the frame
    // values and draws the face for Config.HeadColor and Config.Ticks.
    void DrawFace(int32_t width, int32_t height);
    // The four hour marks at 12, 3, 6 and 9 o'clock.
    void DrawTicks();
};

// The face copy with pupils and hands drawn over it once a second.
class THandBuffer : public TBuffer {
public:
    // Pupils (unless Config.MoveEyes), hour and minute hands, and the second
    // hand when Config.SecondHand; Config.SmoothMove moves the hour and minute
    // hands every second. hour is 0-23.
    void DrawHands(uint16_t hour, uint16_t minute, uint16_t second);
};

// The frame values: zero until the first DrawFace, then set by every DrawFace
// (FrameValuesOf, VobiFrame.h) and shared by both pictures, which always have
// the same size.
extern int32_t CentreX;        // pixel column of X = 0
extern int32_t CentreY;        // pixel row of Y = 0
extern int32_t HalfWidth;      // pixels per unit of X
extern int32_t NegHalfHeight;  // pixels per unit of Y, negative: Y grows upward
extern float PenScale;         // the smaller half-dimension
extern float LineUnit;         // the basic pen factor and inset of the face, 2/35 (g)

// The clock window creates both pictures at start.
extern TFaceBuffer* FaceBuffer;
extern THandBuffer* HandBuffer;
