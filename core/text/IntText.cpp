/*
 * Reads decimal or '$' hexadecimal text into a 32-bit integer and writes one back as decimal, with
 * ConversionError quoting the whole text that does not read.
 */
#include "IntText.h"

#include "core/system/Errors.h"
#include "Translation.h"

namespace platform {

namespace {

[[noreturn]] void ThrowNotAnInteger(std::string_view text)
{
    throw ConversionError(Format(Tr("IntText", "'%1' は整数ではありません"), text));
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

int32_t StrToInt(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    if (i == text.size()) ThrowNotAnInteger(text);

    if (text[i] == '$') {
        ++i;
        if (i == text.size()) ThrowNotAnInteger(text);
        uint64_t value = 0;
        for (; i < text.size(); ++i) {
            const int digit = HexDigit(text[i]);
            if (digit < 0) ThrowNotAnInteger(text);
            value = value * 16 + static_cast<uint64_t>(digit);
            // Tested after each digit, so the value is small before the next multiplication and
            // cannot overflow 64 bits however long the text is.
            if (value > static_cast<uint64_t>(INT32_MAX)) ThrowNotAnInteger(text);
        }
        return static_cast<int32_t>(value);
    }

    bool negative = false;
    if (text[i] == '+' || text[i] == '-') {
        negative = text[i] == '-';
        ++i;
    }
    // A sign with nothing after it is no number.
    if (i == text.size()) ThrowNotAnInteger(text);
    int64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') ThrowNotAnInteger(text);
        magnitude = magnitude * 10 + (c - '0');
        // One more than INT32_MAX passes here because "-2147483648" is valid; the test after the
        // loop rejects the same digits without the minus sign.
        if (magnitude > 2147483648LL) ThrowNotAnInteger(text);
    }
    const int64_t value = negative ? -magnitude : magnitude;
    if (value > INT32_MAX) ThrowNotAnInteger(text);
    return static_cast<int32_t>(value);
}

std::string IntToStr(int32_t value) { return std::to_string(value); }

}  // namespace platform
