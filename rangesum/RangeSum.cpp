#include "RangeSum.h"

#include <cmath>
#include <limits>

namespace {

// Rounds to single precision as the hardware would, but without the undefined
// behaviour of converting a value beyond the float range.
float RoundToSingle(long double value) {
    constexpr long double max = std::numeric_limits<float>::max();
    // Half a unit in the last place above FLT_MAX: from here on, rounding goes to infinity.
    const long double overflow = max + std::ldexp(1.0L, 103);
    if (std::fabs(value) >= overflow)
        return std::copysign(std::numeric_limits<float>::infinity(),
                             static_cast<float>(value > 0 ? 1 : -1));
    return static_cast<float>(value);
}

} // namespace

float RangeSum(float first, float second) {
    const float n = first - 1;
    const long double s = second;
    const long double m = n;
    return RoundToSingle((s * 0.5L) * (s + 1) - (m * 0.5L) * (m + 1));
}
