// A picture cut to its inscribed ellipse, as a window with an alpha channel
// shows it: inside, every pixel as drawn; outside, transparent; on the rim,
// the share of the pixel the ellipse covers, premultiplied; and the window's
// shape holds exactly the pixels with anything to show.

#include <gtest/gtest.h>

#include <QColor>

#include "core/picture/SpanRasteriser.h"
#include "platform/Picture.h"

namespace {

using platform::Picture;

// The share of pixel (x, y) inside the ellipse inscribed in width x height,
// counted on a 16 x 16 grid of points in the pixel.
double SampledCoverage(int x, int y, int width, int height)
{
    const double cx = width / 2.0, cy = height / 2.0, rx = width / 2.0, ry = height / 2.0;
    int inside = 0;
    for (int i = 0; i < 16; ++i)
        for (int j = 0; j < 16; ++j) {
            const double u = (x + (i + 0.5) / 16 - cx) / rx, v = (y + (j + 0.5) / 16 - cy) / ry;
            inside += u * u + v * v <= 1;
        }
    return inside / 256.0;
}

// Whether the pixel grown by a third of a pixel on every side lies inside the
// ellipse: well inside, not just touching its edge.
bool WellInside(int x, int y, int width, int height)
{
    const double cx = width / 2.0, cy = height / 2.0, rx = width / 2.0, ry = height / 2.0;
    for (const double px : {x - 0.34, x + 1.34})
        for (const double py : {y - 0.34, y + 1.34}) {
            const double u = (px - cx) / rx, v = (py - cy) / ry;
            if (u * u + v * v > 1) return false;
        }
    return true;
}

TEST(PictureCut, KeepsTheInsideClearsTheOutsideAndFadesTheRim)
{
    for (const auto& [width, height] : {std::pair{64, 64}, std::pair{151, 97}, std::pair{50, 300}}) {
        SCOPED_TRACE(testing::Message() << width << "x" << height);
        Picture picture;
        picture.SetWidth(width);
        picture.SetHeight(height);
        // A colour that premultiplying shows in every channel.
        picture.Canvas().SetBrushColor(0x0040C0FF);
        picture.Canvas().FillRect(0, 0, width, height);
        const QRgb drawn = picture.Image().pixel(0, 0);
        picture.CutToEllipse();

        int rim = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const QRgb pixel = reinterpret_cast<const QRgb*>(picture.Image().constScanLine(y))[x];
                const double coverage = SampledCoverage(x, y, width, height);
                const int alpha = qAlpha(pixel);
                if (WellInside(x, y, width, height)) {
                    ASSERT_EQ(pixel, drawn) << x << "," << y << " lies inside";
                }
                if (coverage == 0.0) {
                    ASSERT_LE(alpha, 40) << x << "," << y << " lies outside";
                }
                // The one-pixel ramp against the sampled share.
                ASSERT_NEAR(alpha / 255.0, coverage, 0.16) << x << "," << y;
                ASSERT_EQ(pixel, qPremultiply(qRgba(qRed(drawn), qGreen(drawn), qBlue(drawn), alpha)));
                rim += alpha > 0 && alpha < 255;
            }
        EXPECT_GT(rim, width + height) << "the whole rim fades";
        EXPECT_EQ(qAlpha(picture.Image().pixel(0, 0)), 0) << "a corner is transparent";
    }
}

TEST(PictureCut, TheCoverHoldsEveryPixelWithAnythingToShowAndNoOther)
{
    for (const auto& [width, height] : {std::pair{64, 64}, std::pair{151, 97}, std::pair{1, 1}, std::pair{3, 200}}) {
        SCOPED_TRACE(testing::Message() << width << "x" << height);
        Picture picture;
        picture.SetWidth(width);
        picture.SetHeight(height);
        picture.CutToEllipse();
        std::vector<bool> covered(size_t(width) * size_t(height));
        int lastRow = -1;
        for (const platform::PixelRect& r : platform::EllipseCover(width, height)) {
            ASSERT_EQ(r.height, 1);
            ASSERT_GT(r.y, lastRow) << "one rectangle a row, top to bottom";
            lastRow = r.y;
            for (int x = r.x; x < r.x + r.width; ++x) covered[size_t(r.y) * size_t(width) + size_t(x)] = true;
        }
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                ASSERT_EQ(covered[size_t(y) * size_t(width) + size_t(x)], qAlpha(picture.Image().pixel(x, y)) > 0)
                    << x << "," << y;
    }
}

}  // namespace
