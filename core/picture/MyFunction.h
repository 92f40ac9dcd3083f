#pragma once
// The two number conversions of the clock picture.

#include <cstdint>

// The integer as a single-precision real (nearest value; exact up to 2^24).
float ToSingle(int32_t value);

// The real rounded to the nearest integer, halves to the even neighbour
// (50.5 -> 50, 51.5 -> 52, -0.5 -> 0). A result outside the 32-bit range, or
// NaN, raises platform::OverflowError.
int32_t ToInteger(double value);
