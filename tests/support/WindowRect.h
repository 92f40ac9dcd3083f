/*
 * Implements the window bounds interface over four public fields, so a test can hand a rectangle
 * to code that takes the interface and then compare or print the fields directly.
 */
#pragma once
// The clock window as the settings store sees it: a plain rectangle, starting
// at the design bounds of the window's layout.

#include <cstdint>
#include <ostream>

#include "core/store/VobiControlRegistry.h"

struct Rect : TWindowBounds {
    int32_t left = 324, top = 172, width = 216, height = 183;
    int32_t Left() const override { return left; }
    int32_t Top() const override { return top; }
    int32_t Width() const override { return width; }
    int32_t Height() const override { return height; }
    void SetLeft(int32_t v) override { left = v; }
    void SetTop(int32_t v) override { top = v; }
    void SetWidth(int32_t v) override { width = v; }
    void SetHeight(int32_t v) override { height = v; }
    bool operator==(const Rect& o) const
    {
        return left == o.left && top == o.top && width == o.width && height == o.height;
    }
};

inline Rect Bounds(int32_t left, int32_t top, int32_t width, int32_t height)
{
    // Filled field by field because a type with virtual functions is no aggregate and takes no
    // brace list of values.
    Rect r;
    r.left = left, r.top = top, r.width = width, r.height = height;
    return r;
}

inline std::ostream& operator<<(std::ostream& out, const Rect& r)
{
    // The default rectangle prints as 324,172 216x183.
    return out << r.left << "," << r.top << " " << r.width << "x" << r.height;
}
