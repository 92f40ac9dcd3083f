/*
 * Pins down which texts convert to a 32-bit integer, which raise ConversionError, and how integers
 * are written back.
 */
#include <gtest/gtest.h>

#include "core/system/Errors.h"
#include "core/text/IntText.h"

using platform::StrToInt;

TEST(StrToInt, AcceptedForms)
{
    // Leading spaces are skipped and '$' marks hexadecimal in either case: $3E8 is 3*256 + 14*16 +
    // 8 = 1000.
    const struct { const char* text; int32_t value; } cases[] = {
        {"250", 250},         {"  250", 250},        {"+250", 250},
        {"-5", -5},           {"0", 0},              {"$3E8", 1000},
        {"$3e8", 1000},       {"  $3E8", 1000},      {"2147483647", INT32_MAX},
        {"-2147483648", INT32_MIN}, {"$7FFFFFFF", INT32_MAX}, {"007", 7},
    };
    for (const auto& c : cases) EXPECT_EQ(StrToInt(c.text), c.value) << c.text;
}

TEST(StrToInt, RejectedForms)
{
    // Trailing spaces, a leading tab and a sign before '$' are refused. $80000000 is one past
    // INT32_MAX and must not wrap to a negative.
    const char* cases[] = {
        "",      "   ",  "$3E8 ", "250 ", "1.5",  "1e3",        "abc",        "+",
        "-",     "$",    "+$3E8", "2147483648",   "-2147483649", "$80000000", "\t5",
        "5x",    "1,000", "++1",
    };
    for (const char* text : cases) EXPECT_THROW(StrToInt(text), platform::ConversionError) << '"' << text << '"';
}

TEST(IntToStr, Decimal)
{
    EXPECT_EQ(platform::IntToStr(1000), "1000");
    EXPECT_EQ(platform::IntToStr(-7), "-7");
    EXPECT_EQ(platform::IntToStr(INT32_MIN), "-2147483648");
}
