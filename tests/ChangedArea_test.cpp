// The changed area of a picture, band by band: what a stroke or a box adds,
// how areas join, and the rectangles that leave the process.

#include <gtest/gtest.h>

#include "core/picture/ChangedArea.h"

using platform::ChangedArea;
using platform::PixelRect;

TEST(ChangedArea, SlantedStrokeCoversANarrowRunOfColumnsPerBand)
{
    ChangedArea area(256, 256);
    area.AddStroke(20.5, 20.5, 220.5, 220.5, 2.0);
    const PixelRect bounds = area.Bounds();
    int covered = 0;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) covered += area.Contains(x, y);
    // The diagonal's 45-degree band: a run of about two bands' width in each band.
    EXPECT_LT(covered, bounds.width * bounds.height / 4);
    // Every pixel within reach of the segment is inside.
    for (double t = 0; t <= 1.0; t += 0.01) {
        const int x = int(20.5 + 200 * t), y = int(20.5 + 200 * t);
        for (int d = -2; d <= 2; ++d) {
            EXPECT_TRUE(area.Contains(x + d, y)) << x + d << "," << y;
            EXPECT_TRUE(area.Contains(x, y + d)) << x << "," << y + d;
        }
    }
}

TEST(ChangedArea, StrokesAndBoxesAreClippedToThePicture)
{
    const struct {
        double ax, ay, bx, by, reach;
        bool empty;
    } cases[] = {
        {-50, -50, -10, -10, 2, true},    // wholly outside, above left
        {300, 10, 400, 10, 2, true},      // wholly outside, to the right
        {-50, 50, 300, 50, 1, false},     // across the whole width
        {10, -100, 10, 500, 1, false},    // across the whole height
        {63.5, 63.5, 63.5, 63.5, 3, false},  // a dot
    };
    for (const auto& c : cases) {
        ChangedArea area(64, 64);
        area.AddStroke(c.ax, c.ay, c.bx, c.by, c.reach);
        EXPECT_EQ(area.Empty(), c.empty) << c.ax << "," << c.ay << " " << c.bx << "," << c.by;
        for (const PixelRect& r : area.Rects()) {
            EXPECT_GE(r.x, 0);
            EXPECT_GE(r.y, 0);
            EXPECT_LE(r.x + r.width, 64);
            EXPECT_LE(r.y + r.height, 64);
        }
    }
}

TEST(ChangedArea, JoinRectsAndWhole)
{
    ChangedArea a(40, 20), b(40, 20);
    a.AddBox(2, 1, 5, 3);     // band 0
    b.AddBox(30, 10, 32, 12);  // band 1
    a.Join(b);
    EXPECT_TRUE(a.Contains(3, 2));
    EXPECT_TRUE(a.Contains(31, 11));
    EXPECT_FALSE(a.Contains(31, 2));
    // Bands of equal columns run together; the last band is cut at the picture's edge.
    const std::vector<PixelRect> whole = ChangedArea::Whole(40, 20).Rects();
    EXPECT_EQ(whole, (std::vector<PixelRect>{{0, 0, 40, 20}}));
    EXPECT_TRUE(ChangedArea::Whole(40, 20).IsWhole());
    // An area of another size joins as the whole picture; an empty one changes nothing.
    ChangedArea c(40, 20);
    c.Join(ChangedArea(10, 10));
    EXPECT_TRUE(c.Empty());
    ChangedArea other(10, 10);
    other.AddBox(1, 1, 2, 2);
    c.Join(other);
    EXPECT_TRUE(c.IsWhole());
}

TEST(ChangedArea, RowColumnsAndMeetingAreas)
{
    ChangedArea a(100, 40), b(100, 40);
    a.AddBox(10, 3, 20, 5);  // band 0 (rows 0-7), columns about 9-21
    b.AddBox(30, 3, 40, 5);
    int32_t left = 0, right = 0;
    ASSERT_TRUE(a.RowColumns(7, left, right));
    EXPECT_LE(left, 10);
    EXPECT_GE(right, 20);
    EXPECT_FALSE(a.RowColumns(8, left, right)) << "the next band holds nothing";
    EXPECT_FALSE(a.RowColumns(-1, left, right));
    EXPECT_FALSE(a.RowColumns(40, left, right));
    EXPECT_FALSE(a.Meets(b)) << "same rows, other columns";
    b.AddBox(15, 30, 16, 31);
    EXPECT_FALSE(a.Meets(b)) << "same columns, other rows";
    b.AddBox(19, 1, 25, 2);
    EXPECT_TRUE(a.Meets(b));
    EXPECT_FALSE(a.Meets(ChangedArea(100, 40)));
}

TEST(ChangedArea, NearRectsJoinWhileTheyAddLittle)
{
    const std::vector<PixelRect> diagonal = {{0, 0, 10, 8}, {6, 8, 10, 8}, {12, 16, 10, 8}, {90, 24, 10, 8}};
    const struct {
        const char* what;
        std::vector<PixelRect> rects;
        int64_t slack;
        std::vector<PixelRect> joined;
    } cases[] = {
        {"nothing", {}, 4096, {}},
        {"no slack keeps them apart", diagonal, 0, diagonal},
        // Each join adds the corners neither held: 2 x 6 x 8 = 96, then 2 x 12 x 8.
        {"neighbours of a slanted stroke", diagonal, 96, {{0, 0, 16, 16}, {12, 16, 10, 8}, {90, 24, 10, 8}}},
        {"enough slack for all but the far one", diagonal, 200, {{0, 0, 22, 24}, {90, 24, 10, 8}}},
        {"one box", diagonal, 4096, {{0, 0, 100, 32}}},
    };
    for (const auto& c : cases) {
        const std::vector<PixelRect> joined = platform::JoinNearRects(c.rects, c.slack);
        EXPECT_EQ(joined, c.joined) << c.what;
    }
}
