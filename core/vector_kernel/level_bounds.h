#pragma once

#include "core/potential_kernel.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace potential {

// Grey levels that the counter n and the binary exponent of m decide alone,
// without a logarithm or an exponential. With m = f 2^e, 1 <= f < 2, the
// potential P = log10(m) 0.5 / 2^n lies between e and e + 1 times
// log10(2) / 2^(n+1); the level is 255 exp(-P intensity) truncated:
//
// - the real-part guard makes P a zero: the level of a zero potential;
// - where P intensity is surely at least 5.6 (ln 255 is 5.54), 255 exp(-t) is
//   below 1: level 0;
// - where |P intensity| is surely below 2^-61, exp rounds to exactly 1 (a
//   result within half a unit of the true one is 1 for every |t| below
//   2^-54): level 255.
//
// "Surely" allows for the roundings of the logarithm, the scaling and the
// product (a few units in the last place) with a factor 1 + 2^-40, and for an
// absolute error of 2^-1074 in a subnormal potential.
class LevelBounds {
public:
    // Counters above this one are left to the full shading.
    static constexpr std::int32_t LastCounter = 1000;

    explicit LevelBounds(double intensity);

    // ShadeGray(PotentialFromOrbit(x2, m, n), intensity) where the bounds
    // decide it, otherwise -1.
    int Level(double x2, double m, std::int32_t n) const
    {
        if (std::fabs(x2) < RealPartGuard)
            return m_zeroPotentialLevel;
        // m >= x2 >= the guard, so m is normal (exponent -20 or more) unless it
        // is infinite or NaN.
        if (n < 0 || n > LastCounter || !(m <= std::numeric_limits<double>::max()))
            return -1;
        const int e = static_cast<int>((std::bit_cast<std::uint64_t>(m) >> 52) & 0x7FF) - 1023;
        // 2^-(n+1), exact and normal.
        const double scale = std::bit_cast<double>(static_cast<std::uint64_t>(1023 - n - 1) << 52);
        if (e >= 1 && static_cast<double>(e) * m_blackFactor * scale >= 1.0)
            return 0;
        // (|e| + 1) log10(2) bounds |log10(m)|; scaled by 2^-(n+1) it stays
        // normal, so the scaling is exact.
        const double potentialBound = static_cast<double>(std::abs(e) + 1) * m_whiteFactor * scale + SmallestSubnormal;
        if (potentialBound * m_absIntensity < WhiteExponent)
            return 255;
        return -1;
    }

    // The factors of Level, for the vector form of the same decisions.
    int ZeroPotentialLevel() const { return m_zeroPotentialLevel; }
    double BlackFactor() const { return m_blackFactor; }
    double WhiteFactor() const { return m_whiteFactor; }
    double AbsIntensity() const { return m_absIntensity; }

    static constexpr double WhiteExponent = 0x1p-61;
    static constexpr double SmallestSubnormal = 0x1p-1074;

private:
    int m_zeroPotentialLevel;
    double m_blackFactor;  // log10(2) intensity / 5.6, rounded down; -1 for none
    double m_whiteFactor;  // log10(2), rounded up
    double m_absIntensity; // |intensity| (1 + 2^-40)^2, rounded up; NaN for none
};

// A counter from which the level of a pixel is settled while it still runs:
// the smallest n >= 3 such that every pixel that reaches counter n without
// leaving the radius gets the zero potential's level however its orbit goes
// on, or NoSettledCounter. A renderer asked for levels alone may take it as the
// iteration limit where it is the lower.
//
// Why: stopped at counter n, a pixel holds the iterate the full loop holds
// there. Where that iterate is outside the radius R, the full loop leaves
// there too, with the same iterate. Where it is inside, so is the one before
// (n >= 3), hence |c| < R + R^2, and the full loop ends at a later counter
// with m below R^2 or, leaving from inside the radius, below (2 R^2 + R)^2,
// which 4 (R^2 + R + 1)^2 bounds with room for rounding; or under the
// real-part guard. Level's bounds grow with |log m| and shrink as n grows, so
// where they give the zero potential's level at n for both ends of that range
// of m, they give it for every such ending and for the iterate held at n.
constexpr std::int32_t NoSettledCounter = std::numeric_limits<std::int32_t>::max();
std::int32_t SettledCounter(double intensity, double radiusSquared);

// The level of every pixel that ends at counter n with m below largestM, or
// under the real-part guard, where the bounds give them all the zero
// potential's level; otherwise -1. Bounds that settle n settle every later
// counter too.
int SettledLevel(const LevelBounds& bounds, double largestM, std::int32_t n);

} // namespace potential
