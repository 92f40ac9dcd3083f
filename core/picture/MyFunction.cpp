#include "MyFunction.h"

#include <cmath>

#include "core/system/CheckedMath.h"

float ToSingle(int32_t value)
{
    return static_cast<float>(value);
}

int32_t ToInteger(double value)
{
    // Rounded by hand rather than through the floating-point environment, so
    // a changed rounding mode cannot change the picture.
    double rounded = std::floor(value);
    const double fraction = value - rounded;  // exact for every double
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(rounded, 2.0) != 0.0)) rounded += 1.0;
    if (!(rounded >= -2147483648.0 && rounded <= 2147483647.0)) platform::ThrowOverflow();
    return static_cast<int32_t>(rounded);
}
