/*
 * Remembers which source and version the last copy took, and the log of what had been drawn before
 * it. The new log is then compared with that one by position. WorkOutAreas belongs before
 * ChangedSinceCopy, because the latter joins the areas just as the marks hold them.
 */
#include "IncrementalRedraw.h"

#include <algorithm>
#include <utility>

namespace platform {

void IncrementalRedraw::CopiedWhole(const void* source, uint64_t version)
{
    source_ = source;
    version_ = version;
    whole_ = true;
    marksBefore_.clear();
}

void IncrementalRedraw::CopiedDrawn(const void* source, uint64_t version, std::vector<DrawingMark> marksBefore)
{
    source_ = source;
    version_ = version;
    whole_ = false;
    marksBefore_ = std::move(marksBefore);
}

ChangedArea IncrementalRedraw::ChangedSinceCopy(const std::vector<DrawingMark>& now, int32_t width,
                                                int32_t height) const
{
    if (whole_) return ChangedArea::Whole(width, height);
    ChangedArea changed(width, height);
    const std::vector<DrawingMark>& before = marksBefore_;
    for (size_t i = 0; i < std::max(before.size(), now.size()); ++i) {
        // An inserted call shifts the rest: A B C against A X B C differs at 1, 2 and 3, so the
        // areas of B, X and C are joined.
        const bool same = i < before.size() && i < now.size() && before[i].call == now[i].call;
        if (same) continue;
        // The old area counts too, since its pixels went back to the source's.
        if (i < before.size()) changed.Join(before[i].area);
        if (i < now.size()) changed.Join(now[i].area);
    }
    return changed;
}

void IncrementalRedraw::WorkOutAreas(std::vector<DrawingMark>& now, int32_t width, int32_t height) const
{
    for (size_t i = 0; i < now.size(); ++i) {
        ChangedArea& area = now[i].area;
        if (area.Width() == width && area.Height() == height) continue;
        const bool same = i < marksBefore_.size() && marksBefore_[i].call == now[i].call &&
                          marksBefore_[i].area.Width() == width && marksBefore_[i].area.Height() == height;
        area = same ? marksBefore_[i].area : AreaOf(now[i].call, width, height);
    }
}

}  // namespace platform
