#include "core/shading.h"

#include "core/elementary/correctly_rounded.h"

#include <cmath>
#include <limits>

namespace potential {

namespace {
constexpr double TwoTo63 = 9223372036854775808.0;
constexpr double WhiteLevel = 255.0;
} // namespace

std::int64_t TruncateToInt64(double v)
{
    // NaN fails both comparisons; 2^63 itself is excluded because the largest int64 is one less.
    if (v >= -TwoTo63 && v < TwoTo63)
        return static_cast<std::int64_t>(v);
    return std::numeric_limits<std::int64_t>::min();
}

std::uint8_t ShadeGray(double potential, double intensity)
{
    const double v = CorrectlyRoundedExp(-potential * intensity) * WhiteLevel;
    return static_cast<std::uint8_t>(static_cast<std::uint64_t>(TruncateToInt64(v)) & 0xFFu);
}

} // namespace potential
