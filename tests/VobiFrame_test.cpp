// The frame's arithmetic without a picture: the values a size gives, where a
// normalized point lands and how wide a pen factor draws.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "core/picture/VobiFrame.h"
#include "core/system/Errors.h"

namespace {

constexpr float G = 0.057142857f;

TEST(VobiFrame, ValuesFollowTheSizeAndTheSmallerHalfScalesPens)
{
    const struct {
        int32_t width, height;
        TFrameValues frame;
    } cases[] = {
        {200, 200, {100, 100, 100, -100, 100.0f, G}},
        {216, 183, {108, 91, 108, -91, 91.0f, G}},
        {183, 216, {91, 108, 91, -108, 91.0f, G}},
        {50, 50, {25, 25, 25, -25, 25.0f, G}},
        {1, 1, {0, 0, 0, 0, 0.0f, G}},
        {0, 0, {0, 0, 0, 0, 0.0f, G}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FrameValuesOf(c.width, c.height), c.frame) << c.width << "x" << c.height;
    EXPECT_EQ(G, 0.0571428575f) << "the single-precision value nearest 2/35";
}

TEST(VobiFrame, PointsMapToTheEdgesOfAnOddSize)
{
    const TFrameValues frame = FrameValuesOf(216, 183);
    const struct {
        float X, Y;
        TPoint pixel;
    } cases[] = {
        {0, 1, {108, 0}},
        {0, -1, {108, 182}},  // the last row
        {1, 0, {216, 91}},    // one past the last column
        {-1, 0, {0, 91}},
        {0, 0, {108, 91}},
    };
    for (const auto& c : cases) EXPECT_EQ(PixelOf(frame, c.X, c.Y), c.pixel) << c.X << ", " << c.Y;
}

TEST(VobiFrame, ProductsRoundHalvesToEven)
{
    const TFrameValues frame = FrameValuesOf(50, 50);  // 25 pixels per unit
    EXPECT_EQ(PixelOf(frame, 0.5f, -0.5f), (TPoint{25 + 12, 25 + 12}));  // 12.5 both
    // 0.1f x 25 is 2.5000000373 exactly, above the half; in single precision
    // it would be 2.5 and round down.
    EXPECT_EQ(PixelOf(frame, 0.1f, 0.0f), (TPoint{25 + 3, 25}));
    EXPECT_EQ(PixelOf(frame, 1.5f, 1.5f), (TPoint{25 + 38, 25 - 38}));  // 37.5 and -37.5
    // Pen widths at the smallest window and at an odd size.
    EXPECT_EQ(PenWidthOf(frame, 2 * G), 3);
    EXPECT_EQ(PenWidthOf(frame, G), 1);
    EXPECT_EQ(PenWidthOf(frame, 0.0f), 0);
    EXPECT_EQ(PenWidthOf(FrameValuesOf(216, 183), 2 * G), 10);
    EXPECT_EQ(PenWidthOf(FrameValuesOf(216, 183), G), 5);
}

TEST(VobiFrame, APixelBeyondTheIntegerRangeIsAnError)
{
    constexpr int32_t Max = std::numeric_limits<int32_t>::max();
    const TFrameValues frame = FrameValuesOf(Max, Max);
    EXPECT_EQ(PixelOf(frame, 0.5f, 0.5f).x, Max / 2 + 536870912);
    EXPECT_THROW(PixelOf(frame, 1.5f, 0.0f), platform::OverflowError);
    EXPECT_THROW(PixelOf(frame, 0.0f, -1.5f), platform::OverflowError);
}

}  // namespace
