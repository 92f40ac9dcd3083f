#pragma once
// The clock's two pictures, the normalized frame they are drawn in, and the
// drawing primitives.
//
// Normalized frame: X runs from -1 at the left edge to +1 at the right edge,
// Y from -1 at the bottom to +1 at the top, (0, 0) is the centre and the pivot
// of the hands. X and Y scale separately; pen widths scale with the smaller
// half-dimension.

#include <cstdint>

#include "core/picture/VobiFrame.h"
#include "core/store/VobiControlRegistry.h"
#include "platform/Picture.h"

// A picture with the drawing primitives and the frame it draws in. Boxes are
// (X, Y, W, H) in the frame; a negative W or H spans the box leftward or
// downward from (X, Y). A pen factor times the frame's PenScale, rounded, is
// the pen width in pixels.
class TBuffer : public platform::Picture {
public:
    // Sizes the picture to width x height and sets the frame values of the
    // size it reads back (FrameValuesOf, VobiFrame.h): a size without pixels
    // has the frame of 0 x 0.
    void SetSize(int32_t width, int32_t height);

    // The frame values the primitives draw in: zero until the picture is
    // first sized, then those of its size. Frame().CentreX ... Frame().LineUnit
    // are the documented values.
    const TFrameValues& Frame() const { return frame_; }
    // Draws in another frame than the picture's size gives: a frame larger
    // than the pixels resolves the turn of a hand finely.
    void SetFrame(const TFrameValues& frame) { frame_ = frame; }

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

protected:
    // A constant moved by a multiple of the frame's LineUnit (g), and a
    // multiple of g alone: worked out in double, rounded to float once.
    float WithG(float constant, double multipleOfG) const;
    float TimesG(double multiple) const;

private:
    // Sized through SetSize only, so that the frame always follows the size.
    using platform::Picture::SetWidth;
    using platform::Picture::SetHeight;

    int32_t PenWidth(float widthFactor) const;

    TFrameValues frame_;
};

// The face: head, lower face, eyes, nose, mouth, whiskers, hour marks.
class TFaceBuffer : public TBuffer {
public:
    // Sizes this picture to width x height, sets its frame values and draws
    // the face for config.HeadColor and config.Ticks. The hands picture is
    // sized to match by its owner (THandBuffer::MatchFace).
    void DrawFace(int32_t width, int32_t height, const TConfig& config);
    // The four hour marks at 12, 3, 6 and 9 o'clock.
    void DrawTicks();
};

// The face copy with pupils and hands drawn over it once a second.
class THandBuffer : public TBuffer {
public:
    // Takes the face's size and frame, so that the face copies onto this
    // picture pixel for pixel and the hands turn about the face's centre.
    // Called after every DrawFace.
    void MatchFace(const TFaceBuffer& face);

    // Pupils (unless config.MoveEyes), hour and minute hands, and the second
    // hand when config.SecondHand; config.SmoothMove moves the hour and minute
    // hands every second. hour is 0-23.
    void DrawHands(uint16_t hour, uint16_t minute, uint16_t second, const TConfig& config);
};
