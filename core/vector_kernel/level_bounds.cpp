#include "core/vector_kernel/level_bounds.h"

#include "core/potential_kernel.h"
#include "core/shading.h"

#include <cmath>
#include <limits>

namespace potential {

namespace {
constexpr double Log10Of2 = 0.30102999566398120;
// Relative room for the roundings between the bounds and the scalar shading.
constexpr double Slack = 0x1p-40;
// 255 exp(-5.6) is 0.94: below 1 with room for every rounding of exp.
constexpr double BlackExponent = 5.6;
constexpr double MaxDouble = std::numeric_limits<double>::max();

} // namespace

LevelBounds::LevelBounds(double intensity)
    : m_zeroPotentialLevel(ShadeGray(0.0, intensity)),
      m_blackFactor(intensity > 0.0 && intensity <= MaxDouble ? Log10Of2 * intensity * (1.0 - Slack) / BlackExponent
                                                              : -1.0),
      m_whiteFactor(Log10Of2 * (1.0 + Slack)),
      m_absIntensity(std::fabs(intensity) <= MaxDouble ? std::fabs(intensity) * (1.0 + Slack) * (1.0 + Slack)
                                                       : std::numeric_limits<double>::quiet_NaN())
{
}

int SettledLevel(const LevelBounds& bounds, double largestM, std::int32_t n)
{
    const int zeroLevel = bounds.ZeroPotentialLevel();
    // A finite logarithm over the infinite divisor 2^n, or the guard: a zero
    // potential either way.
    if (n > LastFiniteDivisorCounter)
        return zeroLevel;
    // Below the guard, x2 <= m is below it too: a zero potential. Above it the
    // bounds decide from m's exponent, which moves one way with m, so the two
    // ends of the range decide every m between them.
    const bool settled = bounds.Level(RealPartGuard, RealPartGuard, n) == zeroLevel &&
                         bounds.Level(largestM, largestM, n) == zeroLevel;
    return settled ? zeroLevel : -1;
}

std::int32_t SettledCounter(double intensity, double radiusSquared)
{
    const LevelBounds bounds(intensity);
    const double largestM =
        4.0 * (radiusSquared + std::sqrt(radiusSquared) + 1.0) * (radiusSquared + std::sqrt(radiusSquared) + 1.0);
    for (std::int32_t n = 3; n <= LevelBounds::LastCounter; ++n) {
        if (SettledLevel(bounds, largestM, n) >= 0)
            return n;
    }
    return NoSettledCounter;
}

} // namespace potential
