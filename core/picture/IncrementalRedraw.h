#pragma once
// What a picture knows of the picture it was last copied from, so that a
// copy once a second takes back only what has been drawn since the last one,
// and a redraw tells where it changed: the hands picture, made from the face
// every second, takes back only where the last hands were, and only where a
// hand moved leaves the process.

#include <cstdint>
#include <vector>

#include "ChangedArea.h"
#include "DrawingLog.h"

namespace platform {

class IncrementalRedraw {
public:
    // Whether the picture was last copied from source (same size) while the
    // source was at this version: every pixel outside what has been drawn
    // here since is then the source's.
    bool FollowsCopyOf(const void* source, uint64_t version) const
    {
        return source_ && source_ == source && version_ == version;
    }

    // The whole picture was copied, from a source of the same size at that
    // version, or (source nullptr) in a way a later copy cannot follow.
    void CopiedWhole(const void* source, uint64_t version);
    // Only what had been drawn was taken back from the source it follows;
    // the log of that drawing is kept to compare the next one with.
    void CopiedDrawn(const void* source, uint64_t version, std::vector<DrawingMark> marksBefore);
    // The pixels are new (a new size): nothing to follow.
    void Forget() { CopiedWhole(nullptr, 0); }

    // Where the picture now differs from what it was before its last copy,
    // given the log of what has been drawn since: after a copy of only what
    // had been drawn, the areas of the drawings that differ from those before,
    // call by call in order (a pixel that no differing call touched went
    // through the same calls on the same source pixel); after any other copy,
    // the whole width x height picture.
    ChangedArea ChangedSinceCopy(const std::vector<DrawingMark>& now, int32_t width, int32_t height) const;

    // Gives every call of now that has no area of a width x height picture
    // yet its area: that of the same call at the same place in the drawing
    // before the copy, or else worked out anew (AreaOf). A redraw notes its
    // calls without areas, so that the hands that stayed where they were cost
    // no band arithmetic.
    void WorkOutAreas(std::vector<DrawingMark>& now, int32_t width, int32_t height) const;

private:
    const void* source_ = nullptr;
    uint64_t version_ = 0;
    bool whole_ = true;
    std::vector<DrawingMark> marksBefore_;
};

}  // namespace platform
