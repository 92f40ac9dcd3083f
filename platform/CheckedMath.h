#pragma once
// 32-bit signed arithmetic that raises OverflowError instead of wrapping.
// The picture's point mapping and the alarm's seconds-of-day sums rely on it.

#include <cstdint>

#include "Errors.h"

namespace platform {

[[noreturn]] void ThrowOverflow();

inline int32_t CheckedAdd(int32_t a, int32_t b)
{
    int32_t r;
    if (__builtin_add_overflow(a, b, &r)) ThrowOverflow();
    return r;
}

inline int32_t CheckedSub(int32_t a, int32_t b)
{
    int32_t r;
    if (__builtin_sub_overflow(a, b, &r)) ThrowOverflow();
    return r;
}

inline int32_t CheckedMul(int32_t a, int32_t b)
{
    int32_t r;
    if (__builtin_mul_overflow(a, b, &r)) ThrowOverflow();
    return r;
}

inline int32_t CheckedNeg(int32_t a) { return CheckedSub(0, a); }

}  // namespace platform
