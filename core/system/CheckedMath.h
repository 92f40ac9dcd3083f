#pragma once
// 32-bit signed arithmetic that raises OverflowError instead of wrapping.
// The picture's point mapping and the alarm's seconds-of-day sums rely on it.

#include <cstdint>

#include "Errors.h"

namespace platform {

[[noreturn]] void ThrowOverflow();

// Sums, differences and products of two 32-bit values are exact in 64 bits,
// so the check is one range test, the same with every compiler.
inline int32_t Checked(int64_t exact)
{
    if (exact < INT32_MIN || exact > INT32_MAX) ThrowOverflow();
    return static_cast<int32_t>(exact);
}

inline int32_t CheckedAdd(int32_t a, int32_t b) { return Checked(int64_t{a} + b); }

inline int32_t CheckedSub(int32_t a, int32_t b) { return Checked(int64_t{a} - b); }

inline int32_t CheckedMul(int32_t a, int32_t b) { return Checked(int64_t{a} * b); }

inline int32_t CheckedNeg(int32_t a) { return CheckedSub(0, a); }

}  // namespace platform
