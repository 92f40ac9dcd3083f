// The span rasteriser over a plain pixel buffer: which pixels a shape fills,
// the share an edge pixel gets, and a clip that leaves pixels alone without
// changing any pixel it lets through.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/picture/SpanRasteriser.h"

namespace {

using namespace platform;

constexpr Pixel White = 0xFFFFFFFF;
constexpr Pixel Black = 0xFF000000;
constexpr Pixel HalfBlack = 0xFF7F7F7F;  // black at half coverage over white

struct Buffer {
    Buffer(int32_t w, int32_t h, Pixel background = White) : width(w), height(h), pixels(size_t(w * h), background) {}
    PixelRows Rows() { return PixelRows{reinterpret_cast<uint8_t*>(pixels.data()), width, height, width * 4}; }
    Pixel At(int x, int y) const { return pixels[size_t(y * width + x)]; }

    int32_t width;
    int32_t height;
    std::vector<Pixel> pixels;
};

using Drawing = std::function<void(const PixelRows&, const ChangedArea*)>;

struct Shape {
    std::string name;
    Drawing draw;
};

const std::vector<Shape>& Shapes()
{
    static const std::vector<Shape> shapes = {
        {"box", [](const PixelRows& p, const ChangedArea* c) { FillBox(p, Black, 17, 3, 2, 15, c); }},
        {"level line",
         [](const PixelRows& p, const ChangedArea* c) { StrokeLine(p, Black, 2.5, 10.5, 17.5, 10.5, 1, c); }},
        {"slanted line",
         [](const PixelRows& p, const ChangedArea* c) { StrokeLine(p, Black, 3.5, 2.5, 15.5, 17.5, 2.5, c); }},
        {"dot", [](const PixelRows& p, const ChangedArea* c) { StrokeLine(p, Black, 9.5, 9.5, 9.5, 9.5, 3, c); }},
        {"disc", [](const PixelRows& p, const ChangedArea* c) { FillEllipse(p, Black, 10.5, 10.5, 7, 5, c); }},
        {"ring", [](const PixelRows& p, const ChangedArea* c) { StrokeEllipse(p, Black, 10, 10, 7, 5, 1.5, c); }},
        {"off the edge", [](const PixelRows& p, const ChangedArea* c) { FillEllipse(p, Black, -2, 2, 6, 6, c); }},
    };
    return shapes;
}

TEST(SpanRasteriser, PixelsInsideEdgesAndOutside)
{
    const struct {
        std::string shape;
        int x, y;
        Pixel expected;
    } cases[] = {
        // A box takes its pixels up to, not including, the far corner.
        {"box", 2, 3, Black}, {"box", 16, 14, Black}, {"box", 17, 14, White}, {"box", 16, 15, White},
        {"box", 1, 3, White},
        // A level line two pixels wide through row 10's centres: full on its
        // row, half on the rows whose centres lie on its edge, none beyond;
        // its round end reaches one pixel past the end point.
        {"level line", 10, 10, Black}, {"level line", 10, 9, HalfBlack}, {"level line", 10, 11, HalfBlack},
        {"level line", 10, 8, White}, {"level line", 1, 10, HalfBlack}, {"level line", 0, 10, White},
        // A line of no length leaves a round dot.
        {"dot", 9, 9, Black}, {"dot", 12, 9, HalfBlack}, {"dot", 9, 6, HalfBlack}, {"dot", 12, 12, White},
        // An ellipse filled, and only its outline stroked.
        {"disc", 10, 10, Black}, {"disc", 4, 10, Black}, {"disc", 3, 10, HalfBlack}, {"disc", 2, 10, White},
        {"disc", 10, 5, HalfBlack}, {"disc", 10, 4, White},
        {"ring", 10, 10, White}, {"ring", 3, 10, Black}, {"ring", 16, 10, Black}, {"ring", 10, 5, Black},
        {"ring", 0, 10, White},
        // A shape reaching past the picture draws the part inside it.
        {"off the edge", 0, 0, Black}, {"off the edge", 5, 8, White},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shape + " at " + std::to_string(c.x) + "," + std::to_string(c.y));
        Buffer buffer(20, 20);
        for (const Shape& shape : Shapes())
            if (shape.name == c.shape) shape.draw(buffer.Rows(), nullptr);
        EXPECT_EQ(buffer.At(c.x, c.y), c.expected);
    }
}

TEST(SpanRasteriser, AnEdgePixelMixesTheColourChannelByChannel)
{
    // Half of black over a colour halves each channel, rounding down.
    Buffer buffer(20, 20, 0xFF3366CC);
    StrokeLine(buffer.Rows(), Black, 2.5, 10.5, 17.5, 10.5, 1, nullptr);
    EXPECT_EQ(buffer.At(10, 9), 0xFF193366u);
    // Half of a colour over black.
    Buffer dark(20, 20, Black);
    StrokeLine(dark.Rows(), 0xFFFF8040, 2.5, 10.5, 17.5, 10.5, 1, nullptr);
    EXPECT_EQ(dark.At(10, 11), 0xFF7F4020u);
    EXPECT_EQ(dark.At(10, 10), 0xFFFF8040u);
}

TEST(SpanRasteriser, AClipLeavesThePixelsOutsideItAndChangesNoneInside)
{
    // A clip with a slanted run of columns per band, as a moved hand leaves.
    ChangedArea clip(20, 20);
    clip.AddStroke(0.5, 0.5, 19.5, 12.5, 2.5);
    for (const Shape& shape : Shapes()) {
        SCOPED_TRACE(shape.name);
        Buffer whole(20, 20), clipped(20, 20);
        shape.draw(whole.Rows(), nullptr);
        shape.draw(clipped.Rows(), &clip);
        int inside = 0;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x) {
                const bool held = clip.Contains(x, y);
                inside += held && whole.At(x, y) != White;
                ASSERT_EQ(clipped.At(x, y), held ? whole.At(x, y) : White) << x << "," << y;
            }
        EXPECT_GT(inside, 0) << "the clip lets some of the shape through";
    }
}

}  // namespace

// Runs of every length up to a few times the four pixels filled at once, at
// every start within those four: exactly the run changes.
TEST(SpanRasteriser, FillPixelsSetsExactlyTheRun)
{
    for (int start = 0; start < 4; ++start) {
        for (int count = 0; count <= 13; ++count) {
            std::vector<platform::Pixel> line(24, 0x11111111);
            platform::FillPixels(line.data() + start, count, 0xFF336699);
            for (int x = 0; x < 24; ++x)
                ASSERT_EQ(line[size_t(x)], x >= start && x < start + count ? 0xFF336699u : 0x11111111u)
                    << "start " << start << " count " << count << " at " << x;
        }
    }
}
