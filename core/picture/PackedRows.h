#pragma once
// A picture's pixels kept row by row as runs of one colour. The face is a few
// flat colours and the antialiased pixels along its outlines, so its rows pack
// to a few dozen runs each: the hands picture takes back from it what the
// hands leave, without a second full-size picture in memory.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "SpanRasteriser.h"

namespace platform {

class PackedRows {
public:
    PackedRows() = default;
    // The pixels as they are now.
    explicit PackedRows(const PixelRows& pixels);

    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    bool Empty() const { return width_ == 0 || height_ == 0; }

    // Writes the pixels of row y from column left to column right, both
    // included, to line[left] .. line[right]; columns outside the picture are
    // left alone.
    void UnpackRow(int32_t y, int32_t left, int32_t right, Pixel* line) const;
    // Every pixel, onto pixels of the same size.
    void UnpackAll(const PixelRows& pixels) const;

    // The memory the runs take.
    size_t Bytes() const;

private:
    // The columns up to end (not included) that follow the run before it in
    // the row, all of one colour.
    struct Run {
        int32_t end;
        Pixel colour;
    };

    int32_t width_ = 0;
    int32_t height_ = 0;
    std::vector<Run> runs_;
    // The runs of row y: runs_[rowStart_[y]] up to runs_[rowStart_[y + 1]].
    std::vector<uint32_t> rowStart_;
};

}  // namespace platform
