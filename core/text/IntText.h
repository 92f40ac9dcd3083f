#pragma once
// Text <-> 32-bit integer, in the forms the settings dialog accepts.

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// Accepts leading blanks, then either an optional sign and decimal digits, or
// '$' and hexadecimal digits, and nothing after them; the value must fit a
// signed 32-bit integer. Anything else, the empty text included, throws
// ConversionError. A '$' form names a non-negative value, so "$80000000" and
// above do not fit.
int32_t StrToInt(std::string_view text);

// Decimal digits with a leading minus sign for negative values.
std::string IntToStr(int32_t value);

}  // namespace platform
