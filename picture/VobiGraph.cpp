#include "VobiGraph.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/picture/MyFunction.h"
#include "core/system/CheckedMath.h"

namespace {

constexpr TColor Black = 0x00000000;
constexpr TColor White = 0x00FFFFFF;
constexpr TColor Red = 0x000000FF;

// Every constant of the face and the hands is the float nearest its decimal
// or its multiple of 1/76 (a float division of two exact integers is that).
constexpr float Unit76(int n) { return float(n) / 76.0f; }

const float TickRadius = Unit76(64);
const float HourLength = Unit76(40);
const float MinuteLength = Unit76(55);
const float SecondLength = Unit76(60);

struct Tip {
    float X;
    float Y;
};

// The end of a hand of the given length turned clockwise from 12 o'clock by
// the given part of a full turn.
Tip HandTip(double turn, float length)
{
    const float angle = static_cast<float>(-2.0 * std::numbers::pi * turn);
    return Tip{static_cast<float>(-double(length) * std::sin(double(angle))),
               static_cast<float>(double(length) * std::cos(double(angle)))};
}

}  // namespace

void TBuffer::SetSize(int32_t width, int32_t height)
{
    SetWidth(width);
    SetHeight(height);
    frame_ = FrameValuesOf(Width(), Height());
}

TPoint TBuffer::PointAt(float X, float Y) const
{
    return PixelOf(frame_, X, Y);
}

float TBuffer::WithG(float constant, double multipleOfG) const
{
    return static_cast<float>(double(constant) + multipleOfG * double(frame_.LineUnit));
}

float TBuffer::TimesG(double multiple) const { return static_cast<float>(multiple * double(frame_.LineUnit)); }

int32_t TBuffer::PenWidth(float widthFactor) const { return PenWidthOf(frame_, widthFactor); }

void TBuffer::FillOval(TColor Colour, float X, float Y, float W, float H)
{
    const TPoint p1 = PointAt(X, Y);
    const TPoint p2 = PointAt(X + W, Y + H);
    platform::Canvas& canvas = Canvas();
    canvas.SetPenColor(Colour);
    canvas.SetPenWidth(1);
    canvas.SetBrushColor(Colour);
    canvas.Ellipse(p1.x, p1.y, p2.x, p2.y);
}

void TBuffer::DrawOval(TColor Colour, float X, float Y, float W, float H, float WidthFactor)
{
    const TPoint p1 = PointAt(X, Y);
    const TPoint p2 = PointAt(X + W, Y + H);
    platform::Canvas& canvas = Canvas();
    canvas.SetPenColor(Colour);
    canvas.SetPenWidth(PenWidth(WidthFactor));
    // Equal start and end points: the whole outline.
    canvas.Arc(p1.x, p1.y, p2.x, p2.y, 0, 0, 0, 0);
}

void TBuffer::DrawLine(TColor Colour, float X1, float Y1, float X2, float Y2, float WidthFactor)
{
    const TPoint p1 = PointAt(X1, Y1);
    const TPoint p2 = PointAt(X2, Y2);
    platform::Canvas& canvas = Canvas();
    canvas.SetPenColor(Colour);
    canvas.SetPenWidth(PenWidth(WidthFactor));
    canvas.MoveTo(p1.x, p1.y);
    canvas.LineTo(p2.x, p2.y);
}

void TBuffer::DrawEdgedLine(TColor CoreColour, TColor EdgeColour, float X1, float Y1, float X2, float Y2,
                            float WidthFactor)
{
    const TPoint p1 = PointAt(X1, Y1);
    const TPoint p2 = PointAt(X2, Y2);
    const int32_t width = PenWidth(WidthFactor);
    platform::Canvas& canvas = Canvas();
    canvas.SetPenColor(EdgeColour);
    canvas.SetPenWidth(platform::CheckedAdd(width, 2));
    canvas.MoveTo(p1.x, p1.y);
    canvas.LineTo(p2.x, p2.y);
    canvas.SetPenColor(CoreColour);
    canvas.SetPenWidth(width);
    canvas.MoveTo(p1.x, p1.y);
    canvas.LineTo(p2.x, p2.y);
}

void TFaceBuffer::DrawFace(int32_t width, int32_t height, const TConfig& config)
{
    SetSize(width, height);

    // The head colour stays wherever nothing else is drawn: the top of the
    // head, and the corners that the window's elliptic outline hides.
    Canvas().SetBrushColor(config.HeadColor);
    Canvas().FillRect(0, 0, Width(), Height());

    const float g = Frame().LineUnit;
    // Lower face: a black rim, then the white inset by g on every side; it
    // reaches far below the bottom edge, so only its upper part shows.
    FillOval(Black, -1.05f, 0.1f, 2.1f, -1.6f);
    FillOval(White, WithG(-1.05f, 1), WithG(0.1f, -1), WithG(2.1f, -2), WithG(-1.6f, 2));
    // Eyes: the two black rims overlap between X = -0.03 and 0.03.
    FillOval(Black, -0.03f, 0.41f, 0.58f, -0.7f);
    FillOval(Black, 0.03f, 0.41f, -0.58f, -0.7f);
    FillOval(White, WithG(-0.03f, 1), WithG(0.41f, -1), WithG(0.58f, -2), WithG(-0.7f, 2));
    FillOval(White, WithG(0.03f, -1), WithG(0.41f, -1), WithG(-0.58f, 2), WithG(-0.7f, 2));
    // Nose.
    FillOval(Black, -0.18f, -0.13f, 0.36f, -0.36f);
    FillOval(Red, WithG(-0.18f, 1), WithG(-0.13f, -1), WithG(0.36f, -2), WithG(-0.36f, 2));
    // Outline of the head along the picture's inscribed ellipse.
    DrawOval(Black, -1.0f, -1.0f, 2.0f, 2.0f, TimesG(2));
    // Mouth, from inside the lower part of the nose to the bottom edge.
    DrawLine(Black, 0.0f, WithG(-0.35f, -2), 0.0f, -1.0f, g);
    // Whiskers, upper, middle and lower, each right then left.
    DrawLine(Black, Unit76(23), -Unit76(30), Unit76(55), -Unit76(20), g);
    DrawLine(Black, -Unit76(23), -Unit76(30), -Unit76(55), -Unit76(20), g);
    DrawLine(Black, Unit76(23), -Unit76(40), Unit76(58), -0.5f, g);
    DrawLine(Black, -Unit76(23), -Unit76(40), -Unit76(58), -0.5f, g);
    DrawLine(Black, Unit76(23), -Unit76(50), Unit76(44), -Unit76(54), g);
    DrawLine(Black, -Unit76(23), -Unit76(50), -Unit76(44), -Unit76(54), g);

    if (config.Ticks) DrawTicks();
}

void TFaceBuffer::DrawTicks()
{
    // A line whose ends coincide leaves a round dot as wide as its pen: a
    // black dot ringed in white.
    const float factor = TimesG(1.5);
    DrawEdgedLine(Black, White, 0.0f, TickRadius, 0.0f, TickRadius, factor);
    DrawEdgedLine(Black, White, TickRadius, 0.0f, TickRadius, 0.0f, factor);
    DrawEdgedLine(Black, White, 0.0f, -TickRadius, 0.0f, -TickRadius, factor);
    DrawEdgedLine(Black, White, -TickRadius, 0.0f, -TickRadius, 0.0f, factor);
}

void THandBuffer::MatchFace(const TFaceBuffer& face)
{
    SetSize(face.Width(), face.Height());
    SetFrame(face.Frame());
}

void THandBuffer::DrawHands(uint16_t hour, uint16_t minute, uint16_t second, const TConfig& config)
{
    if (!config.MoveEyes) {
        FillOval(Black, 0.08f, 0.0f, 0.1f, -0.1f);
        FillOval(Black, -0.08f, 0.0f, -0.1f, -0.1f);
    }

    const double H = ToSingle(hour % 12);
    const double M = ToSingle(minute);
    const double S = ToSingle(second);
    // Smooth hands move every second; otherwise the hour and minute hands
    // move once a minute. The second hand always moves in whole seconds.
    const double hourTurn = config.SmoothMove ? (H + M / 60.0 + S / 3600.0) / 12.0 : (H + M / 60.0) / 12.0;
    const double minuteTurn = config.SmoothMove ? (M + S / 60.0) / 60.0 : M / 60.0;
    const double secondTurn = S / 60.0;

    const float g = Frame().LineUnit;
    const Tip hourTip = HandTip(hourTurn, HourLength);
    DrawEdgedLine(Black, White, 0.0f, 0.0f, hourTip.X, hourTip.Y, g);
    const Tip minuteTip = HandTip(minuteTurn, MinuteLength);
    DrawEdgedLine(Black, White, 0.0f, 0.0f, minuteTip.X, minuteTip.Y, g);
    if (config.SecondHand) {
        const Tip secondTip = HandTip(secondTurn, SecondLength);
        DrawLine(Red, 0.0f, 0.0f, secondTip.X, secondTip.Y, static_cast<float>(double(g) / 3.0));
    }
}
