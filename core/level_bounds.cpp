#include "level_bounds.h"

#include "potential_kernel.h"
#include "shading.h"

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

std::int32_t SettledCounter(double intensity, double radiusSquared)
{
    const LevelBounds bounds(intensity);
    const int zeroLevel = bounds.ZeroPotentialLevel();
    const double largestM = 4.0 * (radiusSquared + std::sqrt(radiusSquared) + 1.0) *
                            (radiusSquared + std::sqrt(radiusSquared) + 1.0);
    for (std::int32_t n = 3; n <= LevelBounds::LastCounter; ++n) {
        if (bounds.Level(RealPartGuard, RealPartGuard, n) == zeroLevel &&
            bounds.Level(largestM, largestM, n) == zeroLevel)
            return n;
    }
    return NoSettledCounter;
}

} // namespace potential
