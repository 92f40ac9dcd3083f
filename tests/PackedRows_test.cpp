// Pixels packed row by row in runs of one colour: any part of any row reads
// back exactly as it was, whatever the runs look like.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/picture/PackedRows.h"

namespace {

using platform::PackedRows;
using platform::Pixel;
using platform::PixelRows;

struct Pixels {
    int width, height;
    std::vector<Pixel> data;
    Pixels(int w, int h, Pixel fill) : width(w), height(h), data(size_t(w) * size_t(h), fill) {}
    // The view points into data, rows width * 4 bytes apart without padding, so it must not
    // outlive this object.
    PixelRows Rows() { return PixelRows{reinterpret_cast<uint8_t*>(data.data()), width, height, width * 4}; }
    Pixel& At(int x, int y) { return data[size_t(y) * size_t(width) + size_t(x)]; }
};

TEST(PackedRows, EveryPartOfEveryRowReadsBackAsItWas)
{
    // Rows of one colour, runs of one pixel, long runs, runs at both ends,
    // and a row where every pixel differs from the next.
    Pixels pixels(37, 6, 0xFF0000FF);
    for (int x = 10; x < 30; ++x) pixels.At(x, 1) = 0xFFFFFFFF;
    pixels.At(0, 2) = 0xFF000000;
    pixels.At(36, 2) = 0xFF00FF00;
    pixels.At(18, 2) = 0x80402010;
    // x * 5 reaches at most 180, so it stays in the lowest byte and no two neighbours match.
    for (int x = 0; x < 37; ++x) pixels.At(x, 3) = 0xFF000000 | uint32_t(x * 5);
    for (int x = 0; x < 37; ++x) pixels.At(x, 4) = x % 3 ? 0xFF111111 : 0x00000000;
    const PackedRows packed(pixels.Rows());
    ASSERT_EQ(packed.Width(), 37);
    ASSERT_EQ(packed.Height(), 6);
    for (int y = 0; y < 6; ++y) {
        for (int left = 0; left < 37; ++left) {
            for (int right = left; right < 37; ++right) {
                // The filler colour occurs nowhere in the picture, so a write outside left..right
                // shows up.
                std::vector<Pixel> line(37, 0xDEADBEEF);
                packed.UnpackRow(y, left, right, line.data());
                for (int x = 0; x < 37; ++x) {
                    const Pixel expected = x >= left && x <= right ? pixels.At(x, y) : 0xDEADBEEF;
                    ASSERT_EQ(line[size_t(x)], expected) << "row " << y << " [" << left << ", " << right << "] at " << x;
                }
            }
        }
    }
}

TEST(PackedRows, ColumnsAndRowsOutsideThePictureAreLeftAlone)
{
    Pixels pixels(8, 2, 0xFF123456);
    const PackedRows packed(pixels.Rows());
    std::vector<Pixel> line(12, 0);
    // The pointer marks where column 0 goes, not column left. Unclipped, column -3 would land on
    // line[-1] and column 20 on line[22], both outside the vector; clipped to 0..7, the row fills
    // line[2] to line[9].
    packed.UnpackRow(0, -3, 20, line.data() + 2);  // columns -2 .. 9 of the line
    for (int x = 0; x < 12; ++x) EXPECT_EQ(line[size_t(x)], x >= 2 && x < 10 ? 0xFF123456u : 0u) << x;
    std::vector<Pixel> untouched(8, 0);
    // Rows -1 and 2 lie just outside rows 0..1; the last call names a valid row but an empty
    // range, right being less than left.
    packed.UnpackRow(-1, 0, 7, untouched.data());
    packed.UnpackRow(2, 0, 7, untouched.data());
    packed.UnpackRow(1, 5, 4, untouched.data());
    EXPECT_EQ(untouched, std::vector<Pixel>(8, 0));
}

TEST(PackedRows, WholePicturesAndEmptyOnes)
{
    Pixels pixels(64, 48, 0xFFFFFFFF);
    // A disc around (32, 24) covering rows 5 to 43, coloured by row number: each row has at most
    // three runs, yet a row unpacked in another's place would differ.
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            if ((x - 32) * (x - 32) + (y - 24) * (y - 24) < 400) pixels.At(x, y) = 0xFF000000 | uint32_t(y);
    const PackedRows packed(pixels.Rows());
    Pixels out(64, 48, 0);
    packed.UnpackAll(out.Rows());
    EXPECT_EQ(out.data, pixels.data);
    // The limit is one byte a pixel, 64 * 48 = 3072, a quarter of the unpacked size.
    EXPECT_LT(packed.Bytes(), pixels.data.size() * 4 / 4) << "a few runs a row";

    // No width is enough to be empty, even with five rows.
    Pixels none(0, 5, 0);
    EXPECT_TRUE(PackedRows(none.Rows()).Empty());
    EXPECT_TRUE(PackedRows().Empty());
}

}  // namespace
