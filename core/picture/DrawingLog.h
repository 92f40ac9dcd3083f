#pragma once
// The log a picture keeps of its drawing: every call with all its arguments
// and the pen and brush it was drawn with, and the area of the picture it may
// change. Two logs that agree call by call drew the same pixels, so a redraw
// needs to draw again only where its log differs from the one before.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "ChangedArea.h"
#include "SpanRasteriser.h"

namespace platform {

enum CallKind : int64_t { FillRectCall = 1, EllipseCall = 2, ArcCall = 3, LineCall = 4 };

// A drawing call: its kind, the pen and brush colours, the pen width and the
// call's own arguments (the canvas's integer arguments, in order).
using DrawingCall = std::array<int64_t, 12>;

DrawingCall MakeCall(CallKind kind, Pixel pen, Pixel brush, int32_t penWidth, std::initializer_list<int64_t> arguments);

// The area of a width x height picture that the call may change: one pixel
// more on every side than its antialiased edge reaches.
ChangedArea AreaOf(const DrawingCall& call, int32_t width, int32_t height);

// A drawing as the log keeps it: the call and the area it covered.
struct DrawingMark {
    DrawingCall call{};
    ChangedArea area;
};

// What has happened to a picture's pixels: a version that changes with every
// change, the area drawn over since the picture was last copied whole from
// another picture, and the log of those drawings.
struct PictureChanges {
    uint64_t version = 0;
    ChangedArea drawn;
    std::vector<DrawingMark> marks;
};

// A version no picture has had before. Versions are unique across all
// pictures, so that a picture made later at the address of one since
// destroyed never passes for it.
uint64_t NextVersion();

}  // namespace platform
