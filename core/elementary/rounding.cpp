#include "core/elementary/rounding.h"

#include <cmath>
#include <limits>

namespace potential::elementary {

double RoundBits(std::uint64_t top, bool sticky, int e, bool negative)
{
    const double sign = negative ? -1.0 : 1.0;
    const int lead = e + 63; // the exponent of top's leading bit
    if (lead > 1023)
        return sign * std::numeric_limits<double>::infinity();
    // Bits kept: 53, or down to 2^-1074 in the subnormals.
    const int kept = lead >= -1022 ? 53 : lead + 1075;
    if (kept < 0)
        return sign * 0.0;
    if (kept == 0) {
        // In [2^-1075, 2^-1074): exactly half of the smallest subnormal rounds
        // to the even zero, anything above it up.
        const bool half = top == (std::uint64_t{1} << 63) && !sticky;
        return sign * (half ? 0.0 : 0x1p-1074);
    }
    const int dropped = 64 - kept; // 11 to 63
    std::uint64_t q = top >> dropped;
    const std::uint64_t rest = top & ((std::uint64_t{1} << dropped) - 1);
    const std::uint64_t half = std::uint64_t{1} << (dropped - 1);
    if (rest > half || (rest == half && (sticky || (q & 1u))))
        ++q;
    // q <= 2^53, exact; the scaling is exact or overflows.
    return sign * std::ldexp(static_cast<double>(q), lead - kept + 1);
}

} // namespace potential::elementary
