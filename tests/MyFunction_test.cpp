/*
 * Checks numeric conversion where it is most easily wrong: halves, both ends of the 32-bit range,
 * and a whole number too long for a float.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/picture/MyFunction.h"
#include "core/system/Errors.h"

TEST(ToInteger, RoundsHalvesToEven)
{
    // 0.49999999999999994 is the largest double below one half; adding 0.5 and truncating would
    // give 1, not 0.
    const struct {
        double value;
        int32_t expected;
    } cases[] = {
        {50.5, 50}, {51.5, 52}, {-0.5, 0}, {2.5, 2}, {3.5, 4}, {-2.5, -2}, {-3.5, -4},
        {0.49999999999999994, 0}, {50.500001, 51}, {-50.500001, -51}, {1.4, 1}, {-1.6, -2},
        {2147483647.4, 2147483647}, {-2147483648.5, -2147483648},
    };
    for (const auto& c : cases) EXPECT_EQ(ToInteger(c.value), c.expected) << c.value;
}

TEST(ToInteger, OutsideTheIntegerRangeIsAnOverflowError)
{
    // 2147483647.5 ties to even 2147483648, one past the maximum, whereas -2147483648.5 ties to
    // the minimum and fits.
    for (double value : {2147483647.5, 2147483648.0, -2147483649.0, 1e300, -1e300,
                         std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()})
        EXPECT_THROW(ToInteger(value), platform::OverflowError) << value;
}

TEST(ToSingle, GivesTheNearestSingle)
{
    EXPECT_EQ(ToSingle(100), 100.0f);
    EXPECT_EQ(ToSingle(-91), -91.0f);
    EXPECT_EQ(ToSingle(16777217), 16777216.0f);  // past 2^24: the nearest even single
}
