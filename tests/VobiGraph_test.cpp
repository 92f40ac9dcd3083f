// The clock picture through the recording canvas: the integer coordinates and
// pen widths every primitive hands to the canvas, and a few real pixels.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/picture/RecordingCanvas.h"
#include "picture/VobiGraph.h"

namespace {

using platform::RecordingCanvas;
using Lines = std::vector<std::string>;

// Colours here keep blue in the high byte and red in the low one, so 0x00FF0000 is a blue head,
// while a QRgb pixel of it reads 0x0000FF. With the second hand on, DrawHands makes seven calls,
// which the indexes in the tests below count on.
TConfig DefaultLook()
{
    TConfig config;
    config.SecondHand = true;
    config.HeadColor = 0x00FF0000;
    return config;
}

// Both pictures with a recorder in front of each; the recorders pass every
// call on to the real pixels.
class Picture : public ::testing::Test {
protected:
    // Without this step the buffers would draw straight to their own canvases and the traces would
    // stay empty.
    void SetUp() override
    {
        face.AttachCanvas(&faceTrace);
        hands.AttachCanvas(&handTrace);
    }

    // The face, and the hands picture sized to it, as the clock window does.
    void DrawFace(int32_t width, int32_t height)
    {
        face.DrawFace(width, height, config);
        // The hands picture takes its size from the face, so this has to follow DrawFace; the
        // other way round it would get the size of the previous drawing.
        hands.MatchFace(face);
    }

    // One second of the clock: face, copy, hands.
    void Draw(int32_t width, int32_t height, uint16_t hour, uint16_t minute, uint16_t second)
    {
        DrawFace(width, height);
        // The copy comes before the hands because it replaces the whole hands picture, wiping the
        // hands of the last second with it.
        hands.CopyFrom(face);
        hands.DrawHands(hour, minute, second, config);
    }

    // The trace is cleared first, so index 0 is the first call of this drawing. The face is not
    // copied in, so hands from earlier calls stay in the pixels; use Draw when the pixels matter.
    Lines HandLines(uint16_t hour, uint16_t minute, uint16_t second)
    {
        handTrace.Clear();
        hands.DrawHands(hour, minute, second, config);
        return handTrace.Lines();
    }

    QRgb Pixel(int x, int y) const { return hands.Image().pixel(x, y) & 0xFFFFFF; }

    TConfig config = DefaultLook();
    TFaceBuffer face;
    THandBuffer hands;
    // The recorders are declared after the buffers because members are built in declaration order,
    // and each recorder needs the address of a canvas that already exists.
    RecordingCanvas faceTrace{&face.OwnCanvas()};
    RecordingCanvas handTrace{&hands.OwnCanvas()};
};

// The values themselves: VobiFrame_test.
TEST_F(Picture, DrawFaceSetsTheFrameValuesOfThePicturesSize)
{
    const struct {
        int32_t width, height;
    } cases[] = {{216, 183}, {183, 216}, {0, 120}, {120, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        face.DrawFace(c.width, c.height, config);
        hands.MatchFace(face);
        // Both pictures get the size; a size without pixels reads back as 0 x 0,
        // and its frame values are those of 0 x 0.
        const bool empty = c.width == 0 || c.height == 0;
        EXPECT_EQ(face.Width(), empty ? 0 : c.width);
        EXPECT_EQ(face.Height(), empty ? 0 : c.height);
        EXPECT_EQ(hands.Width(), face.Width());
        EXPECT_EQ(hands.Height(), face.Height());
        // The frame is compared with the size read back, not the one asked for. For 0 x 120 the
        // requested height alone would give a half of 60, while the frame must hold zeros.
        EXPECT_EQ(face.Frame(), FrameValuesOf(face.Width(), face.Height()));
        EXPECT_EQ(hands.Frame(), face.Frame());
        // At 216 x 183 the point (1, -1) lands on (216, 182): 108 + 108 across, and 91 + 91 down,
        // since the vertical scale is negative.
        EXPECT_EQ(face.PointAt(1, -1), PixelOf(FrameValuesOf(face.Width(), face.Height()), 1, -1));
    }
}

// The order of the list is the painting order, so later shapes cover earlier ones. Other tests use
// its indexes: 0 is the background, 1 to 8 the ellipses, 9 the outline arc, 10 to 16 the nose line
// and whiskers, and 17 to 24 the hour marks. A call added or moved in DrawFace shifts them all.
TEST_F(Picture, FaceAt200WithHourMarks)
{
    config.Ticks = true;
    DrawFace(200, 200);
    const Lines expected = {
        "fillrect 0 0 200 200 brush=00ff0000",
        "ellipse -5 90 205 250 pen=00000000 width=1 brush=00000000",
        "ellipse 1 96 199 244 pen=00ffffff width=1 brush=00ffffff",
        "ellipse 97 59 155 129 pen=00000000 width=1 brush=00000000",
        "ellipse 103 59 45 129 pen=00000000 width=1 brush=00000000",
        "ellipse 103 65 149 123 pen=00ffffff width=1 brush=00ffffff",
        "ellipse 97 65 51 123 pen=00ffffff width=1 brush=00ffffff",
        "ellipse 82 113 118 149 pen=00000000 width=1 brush=00000000",
        "ellipse 88 119 112 143 pen=000000ff width=1 brush=000000ff",
        "arc 0 200 200 0 pen=00000000 width=11",
        "line 100 146 100 200 pen=00000000 width=6",
        "line 130 139 172 126 pen=00000000 width=6",
        "line 70 139 28 126 pen=00000000 width=6",
        "line 130 153 176 150 pen=00000000 width=6",
        "line 70 153 24 150 pen=00000000 width=6",
        "line 130 166 158 171 pen=00000000 width=6",
        "line 70 166 42 171 pen=00000000 width=6",
        // Hour marks at 12, 3, 6 and 9 o'clock: white under black, ends coinciding.
        "line 100 16 100 16 pen=00ffffff width=11",
        "line 100 16 100 16 pen=00000000 width=9",
        "line 184 100 184 100 pen=00ffffff width=11",
        "line 184 100 184 100 pen=00000000 width=9",
        "line 100 184 100 184 pen=00ffffff width=11",
        "line 100 184 100 184 pen=00000000 width=9",
        "line 16 100 16 100 pen=00ffffff width=11",
        "line 16 100 16 100 pen=00000000 width=9",
    };
    EXPECT_EQ(faceTrace.Lines(), expected);
}

// Four marks of two lines each make the eight calls taken off the end. The marks have to stay last
// in DrawFace for this comparison to hold.
TEST_F(Picture, TicksSwitchOnlyAddsTheMarks)
{
    config.Ticks = true;
    DrawFace(200, 200);
    const Lines withMarks = faceTrace.Lines();
    faceTrace.Clear();
    config.Ticks = false;
    DrawFace(200, 200);
    EXPECT_EQ(faceTrace.Lines(), Lines(withMarks.begin(), withMarks.end() - 8));
}

TEST_F(Picture, HeadColourChangesOnlyTheBackground)
{
    DrawFace(200, 200);
    const Lines blue = faceTrace.Lines();
    faceTrace.Clear();
    config.HeadColor = 0x0000C000;
    DrawFace(200, 200);
    Lines green = faceTrace.Lines();
    EXPECT_EQ(green.front(), "fillrect 0 0 200 200 brush=0000c000");
    // With the one line that may differ made equal, the full comparison shows that no other call
    // picked up the head colour.
    green.front() = blue.front();
    EXPECT_EQ(green, blue);
}

// Half of 202 is 101, so the row is 101 + 50 = 151; rounding the half away from zero would give
// 152. Calls 13 and 14 are the right and left middle whiskers.
TEST_F(Picture, MiddleWhiskersAt202HighEndOnRow151)
{
    // -101 x -0.5 = 50.5 rounds to 50, not 51.
    DrawFace(200, 202);
    const auto& calls = faceTrace.Calls();
    ASSERT_EQ(calls.size(), 17u);
    EXPECT_EQ(calls[13].y2, 151);
    EXPECT_EQ(calls[14].y2, 151);
}

// Each hand is drawn as a wide white line and then a narrower black one over it, which leaves a
// white edge. The red second hand is a single line and comes last, on top of both.
TEST_F(Picture, HandsAt200ThreeOClock)
{
    DrawFace(200, 200);
    const Lines expected = {
        // The pupils, in the inner lower part of each eye.
        "ellipse 108 100 118 110 pen=00000000 width=1 brush=00000000",
        "ellipse 92 100 82 110 pen=00000000 width=1 brush=00000000",
        "line 100 100 153 100 pen=00ffffff width=8",
        "line 100 100 153 100 pen=00000000 width=6",
        "line 100 100 100 28 pen=00ffffff width=8",
        "line 100 100 100 28 pen=00000000 width=6",
        "line 100 100 100 21 pen=000000ff width=2",
    };
    EXPECT_EQ(HandLines(3, 0, 0), expected);
}

// At 10:08:30 the stepping minute hand stands at 8 minutes, 48 degrees, with its tip at (154, 52).
// The smooth one counts the half minute too, 51 degrees, and reaches (156, 54). Hours 22 and 10
// must agree, as must 0 and 12.
TEST_F(Picture, HandTipsAt200)
{
    const struct {
        uint16_t hour, minute, second;
        bool smooth;
        TPoint hourTip, minuteTip, secondTip;
    } cases[] = {
        {3, 0, 0, false, {153, 100}, {100, 28}, {100, 21}},
        {12, 0, 0, false, {100, 47}, {100, 28}, {100, 21}},
        {0, 0, 0, true, {100, 47}, {100, 28}, {100, 21}},
        {6, 0, 0, false, {100, 153}, {100, 28}, {100, 21}},
        {10, 8, 30, false, {56, 71}, {154, 52}, {100, 179}},
        {10, 8, 30, true, {56, 70}, {156, 54}, {100, 179}},
        {22, 8, 30, false, {56, 71}, {154, 52}, {100, 179}},
        {22, 8, 30, true, {56, 70}, {156, 54}, {100, 179}},
    };
    DrawFace(200, 200);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.hour) + ":" + std::to_string(c.minute) + ":" + std::to_string(c.second) +
                     (c.smooth ? " smooth" : ""));
        config.SmoothMove = c.smooth;
        // Called for its trace alone; the returned lines are dropped and the calls are read as
        // numbers below.
        HandLines(c.hour, c.minute, c.second);
        const auto& calls = handTrace.Calls();
        ASSERT_EQ(calls.size(), 7u);
        // Calls 0 and 1 are the pupils, so the hands start at 2: edge and core of the hour hand,
        // the same for the minute hand, then the second hand. The cores at 3 and 5 give the tips.
        for (size_t i : {2u, 3u, 4u, 5u, 6u}) EXPECT_EQ((TPoint{calls[i].x1, calls[i].y1}), (TPoint{100, 100}));
        EXPECT_EQ((TPoint{calls[3].x2, calls[3].y2}), c.hourTip);
        EXPECT_EQ((TPoint{calls[5].x2, calls[5].y2}), c.minuteTip);
        EXPECT_EQ((TPoint{calls[6].x2, calls[6].y2}), c.secondTip);
    }
}

// Each width is rounded on its own from the smaller half: 100, 91 and 25 pixels here. The outline
// factor of 2/35 gives 11.4, 10.4 and 2.9, hence 11, 10 and 3. At 50 x 50 the second hand comes
// down to 0, which the canvas must still draw as a visible line.
TEST_F(Picture, PenWidthsFollowTheSmallerHalf)
{
    const struct {
        int32_t width, height;
        int32_t outline, line, markEdge, markCore, handEdge, handCore, second;
    } cases[] = {
        {200, 200, 11, 6, 11, 9, 8, 6, 2},
        {216, 183, 10, 5, 10, 8, 7, 5, 2},
        {50, 50, 3, 1, 4, 2, 3, 1, 0},
    };
    config.Ticks = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        faceTrace.Clear();
        DrawFace(c.width, c.height);
        const auto& faceCalls = faceTrace.Calls();
        ASSERT_EQ(faceCalls.size(), 25u);
        EXPECT_EQ(faceCalls[9].width, c.outline);
        for (size_t i = 10; i < 17; ++i) EXPECT_EQ(faceCalls[i].width, c.line);
        // Steps by two because every mark is a pair, the white edge followed by its black core.
        for (size_t i = 17; i < 25; i += 2) {
            EXPECT_EQ(faceCalls[i].width, c.markEdge);
            EXPECT_EQ(faceCalls[i + 1].width, c.markCore);
        }
        HandLines(10, 8, 30);
        const auto& handCalls = handTrace.Calls();
        ASSERT_EQ(handCalls.size(), 7u);
        EXPECT_EQ(handCalls[2].width, c.handEdge);
        EXPECT_EQ(handCalls[3].width, c.handCore);
        EXPECT_EQ(handCalls[4].width, c.handEdge);
        EXPECT_EQ(handCalls[5].width, c.handCore);
        EXPECT_EQ(handCalls[6].width, c.second);
    }
}

// MoveEyes on leaves out the two pupil ellipses at the front of the list, and SecondHand off
// leaves out the last line. The hands between them must not change. MoveEyes is reset before the
// second check so that each switch is tested alone.
TEST_F(Picture, EyesAndSecondHandSwitches)
{
    DrawFace(200, 200);
    const Lines all = HandLines(3, 0, 0);
    config.MoveEyes = true;
    EXPECT_EQ(HandLines(3, 0, 0), Lines(all.begin() + 2, all.end()));
    config.MoveEyes = false;
    config.SecondHand = false;
    EXPECT_EQ(HandLines(3, 0, 0), Lines(all.begin(), all.end() - 1));
}

TEST_F(Picture, SmoothHourHandNeverTurnsBack)
{
    // A huge frame on a picture without pixels resolves the hand's turn
    // finely: each second moves the hour tip by about 77 units.
    hands.SetFrame(TFrameValues{1000000, 1000000, 1000000, -1000000, 1000000.0f, 0.057142857f});
    config.SmoothMove = true;
    // The second hand is the last call, so leaving it out keeps the hour core at index 3.
    config.SecondHand = false;
    auto hourTip = [&](uint16_t h, uint16_t m, uint16_t s) {
        HandLines(h, m, s);
        return TPoint{handTrace.Calls()[3].x2, handTrace.Calls()[3].y2};
    };
    // Between 10 and 11 o'clock the tip moves clockwise: right and up.
    TPoint previous = hourTip(10, 58, 0);
    // Runs from 10:58:01 to 11:01:59, so it crosses the full hour, where the minute falls back to
    // 0 as the hour goes up. A hand that took the two out of step would jump back there.
    for (int second = 58 * 60 + 1; second < 62 * 60; ++second) {
        const auto h = uint16_t(10 + second / 3600), m = uint16_t(second / 60 % 60), s = uint16_t(second % 60);
        const TPoint tip = hourTip(h, m, s);
        // Strictly greater, so a hand that stands still for a second fails as well. On a 200 pixel
        // face most seconds would leave the rounded tip where it was.
        ASSERT_GT(tip.x, previous.x) << h << ":" << m << ":" << s;
        ASSERT_LT(tip.y, previous.y) << h << ":" << m << ":" << s;
        previous = tip;
    }
    // On every full hour the smooth hand points where the stepping one does.
    for (uint16_t hour = 0; hour < 24; ++hour) {
        config.SmoothMove = true;
        const TPoint smooth = hourTip(hour, 0, 0);
        config.SmoothMove = false;
        EXPECT_EQ(smooth, hourTip(hour, 0, 0)) << hour;
    }
}

// A window can be squeezed to no width or no height. The calls still go through, with a background
// rectangle of no extent, and the hands picture keeps a null image.
TEST_F(Picture, NoPixelsMeansNothingDrawnAndNoError)
{
    for (auto [width, height] : {std::pair{0, 0}, std::pair{0, 80}, std::pair{80, 0}}) {
        EXPECT_NO_THROW(Draw(width, height, 10, 8, 30));
        EXPECT_TRUE(hands.Image().isNull());
        EXPECT_EQ(faceTrace.Calls().front().x2, 0);
    }
}

// The points check both colour order and painting order. The pen value 000000ff must come out as
// red, FF0000, and at (100, 60) the second hand has to win over the minute hand lying beneath it
// at 3:00:00.
TEST_F(Picture, RealPixelsCarryTheColours)
{
    config.Ticks = true;
    Draw(200, 200, 3, 0, 0);
    EXPECT_EQ(Pixel(70, 40), 0x0000FFu);    // the head: blue
    EXPECT_EQ(Pixel(100, 131), 0xFF0000u);  // the nose: red
    EXPECT_EQ(Pixel(55, 180), 0xFFFFFFu);   // the white lower face
    EXPECT_EQ(Pixel(130, 85), 0xFFFFFFu);   // the white of the right eye
    EXPECT_EQ(Pixel(113, 107), 0x000000u);  // the right pupil
    EXPECT_EQ(Pixel(130, 100), 0x000000u);  // the hour hand's core
    EXPECT_EQ(Pixel(130, 96), 0xFFFFFFu);   // ... and its white edge
    EXPECT_EQ(Pixel(100, 60), 0xFF0000u);   // the second hand over the minute hand
    EXPECT_EQ(Pixel(100, 16), 0x000000u);   // the 12 o'clock mark
    EXPECT_EQ(Pixel(2, 100), 0x000000u);    // the head's outline at 9 o'clock
    EXPECT_EQ(Pixel(0, 0), 0x0000FFu);      // a corner keeps the head colour

    // The face stays without hands; the hands picture is a copy plus hands.
    EXPECT_EQ(face.Image().pixel(130, 100) & 0xFFFFFF, 0xFFFFFFu);
}

// SetSize is used instead of MatchFace so that the sizes differ. At exactly twice the size, face
// pixel (x, y) is found at (2x, 2y); the points lie on the head, on the nose and low on the face.
TEST_F(Picture, CopyStretchesBetweenSizes)
{
    DrawFace(100, 80);
    hands.SetSize(200, 160);
    hands.CopyFrom(face);
    for (auto [x, y] : {std::pair{50, 10}, std::pair{50, 52}, std::pair{20, 70}})
        EXPECT_EQ(hands.Image().pixel(2 * x, 2 * y), face.Image().pixel(x, y)) << x << "," << y;
}

// The picture depends on this: the face and the pupils hand over boxes with the right edge first,
// such as "103 59 45 129" for the left eye, because mirrored shapes get mirrored coordinates.
TEST(ImageCanvas, BoxesTakeEitherCornerOrder)
{
    platform::Picture a, b;
    for (platform::Picture* p : {&a, &b}) {
        p->SetWidth(40);
        p->SetHeight(30);
        p->Canvas().SetPenColor(0x000000FF);
        p->Canvas().SetBrushColor(0x00FF0000);
        p->Canvas().SetPenWidth(3);
    }
    a.Canvas().Ellipse(5, 25, 35, 3);
    b.Canvas().Ellipse(35, 3, 5, 25);
    EXPECT_EQ(a.Image(), b.Image());
    EXPECT_EQ(a.Image().pixel(20, 14) & 0xFFFFFF, 0x0000FFu);  // brush inside
    EXPECT_EQ(a.Image().pixel(20, 3) & 0xFFFFFF, 0xFF0000u);   // pen on the outline
    // From (2, 2) back to (0, 0) the rectangle covers columns and rows 0 and 1 only, so the larger
    // coordinate is the excluded one whichever corner comes first.
    a.Canvas().FillRect(2, 2, 0, 0);
    EXPECT_EQ(a.Image().pixel(0, 0) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(a.Image().pixel(1, 1) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(a.Image().pixel(2, 2) & 0xFFFFFF, 0xFFFFFFu);  // the far corner stays out
}

// A small window rounds the second hand's width down to 0, and it must stay visible. The rows
// above and below are checked to show that the line is just one pixel thick.
TEST(ImageCanvas, ZeroWidthPenDrawsOnePixel)
{
    platform::Picture p;
    p.SetWidth(20);
    p.SetHeight(20);
    p.Canvas().SetPenWidth(0);
    p.Canvas().MoveTo(2, 10);
    p.Canvas().LineTo(17, 10);
    EXPECT_EQ(p.Image().pixel(9, 10) & 0xFFFFFF, 0x000000u);
    EXPECT_EQ(p.Image().pixel(9, 9) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(p.Image().pixel(9, 11) & 0xFFFFFF, 0xFFFFFFu);
}

// This recorder has no canvas behind it and only records. An entry holds just what the shape uses:
// no pen for a filled rectangle, no brush for an arc or a line. MoveTo adds no entry of its own;
// its point shows up as the start of the next line.
TEST(RecordingCanvas, KeepsPenAndBrushBetweenCalls)
{
    RecordingCanvas canvas;
    canvas.SetPenColor(0x00123456);
    canvas.SetPenWidth(4);
    canvas.SetBrushColor(0x00ABCDEF);
    canvas.FillRect(1, 2, 3, 4);
    canvas.Ellipse(-1, -2, 3, 4);
    canvas.Arc(0, 0, 9, 9, 0, 0, 0, 0);
    canvas.MoveTo(5, 6);
    canvas.LineTo(7, 8);
    canvas.LineTo(9, 10);  // continues from the last end
    const Lines expected = {
        "fillrect 1 2 3 4 brush=00abcdef",
        "ellipse -1 -2 3 4 pen=00123456 width=4 brush=00abcdef",
        "arc 0 0 9 9 pen=00123456 width=4",
        "line 5 6 7 8 pen=00123456 width=4",
        "line 7 8 9 10 pen=00123456 width=4",
    };
    EXPECT_EQ(canvas.Lines(), expected);
}

}  // namespace
