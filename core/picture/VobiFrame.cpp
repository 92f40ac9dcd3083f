/*
 * Turns a picture's size into a centre, half sizes and a pen scale, then uses those values to map
 * normalized points and pen factors to whole pixels.
 */
#include "VobiFrame.h"

#include <algorithm>

#include "MyFunction.h"
#include "core/system/CheckedMath.h"

namespace {

constexpr float LineUnitValue = 0.057142857f;  // 2/35

}  // namespace

TFrameValues FrameValuesOf(int32_t width, int32_t height)
{
    TFrameValues frame;
    // Integer division drops an odd pixel: width 101 gives centre and half width 50, so X = 1
    // lands on column 100.
    frame.CentreX = width / 2;
    frame.CentreY = height / 2;
    frame.HalfWidth = width / 2;
    frame.NegHalfHeight = platform::CheckedNeg(height / 2);
    frame.PenScale = ToSingle(std::min(height / 2, frame.HalfWidth));
    frame.LineUnit = LineUnitValue;
    return frame;
}

TPoint PixelOf(const TFrameValues& frame, float X, float Y)
{
    return TPoint{platform::CheckedAdd(ToInteger(double(ToSingle(frame.HalfWidth)) * double(X)), frame.CentreX),
                  platform::CheckedAdd(ToInteger(double(ToSingle(frame.NegHalfHeight)) * double(Y)), frame.CentreY)};
}

int32_t PenWidthOf(const TFrameValues& frame, float widthFactor)
{
    return ToInteger(double(widthFactor) * double(frame.PenScale));
}
