#include "DrawingLog.h"

#include <algorithm>
#include <atomic>

namespace platform {

DrawingCall MakeCall(CallKind kind, Pixel pen, Pixel brush, int32_t penWidth, std::initializer_list<int64_t> arguments)
{
    DrawingCall call{};
    call[0] = kind;
    call[1] = pen;
    call[2] = brush;
    call[3] = penWidth;
    std::copy(arguments.begin(), arguments.end(), call.begin() + 4);
    return call;
}

ChangedArea AreaOf(const DrawingCall& call, int32_t width, int32_t height)
{
    ChangedArea area(width, height);
    const int32_t x1 = int32_t(call[4]), y1 = int32_t(call[5]), x2 = int32_t(call[6]), y2 = int32_t(call[7]);
    const int32_t penWidth = int32_t(call[3]);
    auto touch = [&area](double left, double top, double right, double bottom) {
        area.AddBox(left, top, right + 1, bottom + 1);
    };
    switch (call[0]) {
    case FillRectCall:
        // The pixels from the smaller corner up to, not including, the larger one.
        touch(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2) - 1.0, std::max(y1, y2) - 1.0);
        break;
    case EllipseCall: {
        const CentreBox box(x1, y1, x2, y2);
        const double half = penWidth / 2.0;
        touch(box.left - half - 1, box.top - half - 1, box.left + box.width + half + 1,
              box.top + box.height + half + 1);
        break;
    }
    case ArcCall: {
        const CentreBox box(x1, y1, x2, y2);
        const double reach = penWidth / 2.0 + 1;
        touch(box.left - reach, box.top - reach, box.left + box.width + reach, box.top + box.height + reach);
        break;
    }
    case LineCall:
        // The stroke's own reach, band by band: a slanted hand changes a narrow
        // run of columns in each band, not its whole bounding box.
        area.AddStroke(x1 + 0.5, y1 + 0.5, x2 + 0.5, y2 + 0.5, penWidth / 2.0 + 1);
        break;
    }
    return area;
}

uint64_t NextVersion()
{
    static std::atomic<uint64_t> last{0};
    return ++last;
}

}  // namespace platform
