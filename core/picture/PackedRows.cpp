/*
 * Packs the rows into one shared array of runs, each storing just its colour and the column where
 * it ends. A run's start is therefore implied by the run before it, and rowStart_ marks where each
 * row begins. Unpacking searches for the first run it needs and fills onward from there.
 */
#include "PackedRows.h"

#include <algorithm>

namespace platform {

PackedRows::PackedRows(const PixelRows& pixels)
    : width_(std::max(pixels.width, 0)), height_(std::max(pixels.height, 0))
{
    // A zero or negative side makes the picture 0 x 0 with rowStart_ left empty; UnpackRow then
    // returns before indexing it.
    if (Empty()) {
        width_ = height_ = 0;
        return;
    }
    rowStart_.reserve(size_t(height_) + 1);
    for (int32_t y = 0; y < height_; ++y) {
        rowStart_.push_back(uint32_t(runs_.size()));
        const Pixel* const line = pixels.Row(y);
        int32_t x = 0;
        while (x < width_) {
            const Pixel colour = line[x];
            int32_t end = x + 1;
            while (end < width_ && line[end] == colour) ++end;
            runs_.push_back(Run{end, colour});
            x = end;
        }
    }
    // Closes the last row, which also reads rowStart_[y + 1].
    rowStart_.push_back(uint32_t(runs_.size()));
    runs_.shrink_to_fit();
}

void PackedRows::UnpackRow(int32_t y, int32_t left, int32_t right, Pixel* line) const
{
    if (y < 0 || y >= height_) return;
    left = std::max(left, 0);
    right = std::min(right, width_ - 1);
    if (left > right) return;
    const Run* const first = runs_.data() + rowStart_[size_t(y)];
    const Run* const last = runs_.data() + rowStart_[size_t(y) + 1];
    // The run that holds column left: the first that ends after it.
    const Run* run = std::upper_bound(first, last, left, [](int32_t x, const Run& r) { return x < r.end; });
    // A row's last run ends at width_, beyond right, so run stays within the row.
    for (int32_t x = left; x <= right; ++run) {
        const int32_t end = std::min(run->end, right + 1);
        FillPixels(line + x, end - x, run->colour);
        x = end;
    }
}

void PackedRows::UnpackAll(const PixelRows& pixels) const
{
    if (pixels.width != width_ || pixels.height != height_) return;
    for (int32_t y = 0; y < height_; ++y) UnpackRow(y, 0, width_ - 1, pixels.Row(y));
}

size_t PackedRows::Bytes() const { return runs_.capacity() * sizeof(Run) + rowStart_.capacity() * sizeof(uint32_t); }

}  // namespace platform
