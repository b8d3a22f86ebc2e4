#pragma once

// Rounding to nearest, ties to even, of values known only within a bound
// (Ziv's test), and of exact values given by their leading bits.

#include <bit>
#include <cstdint>

namespace potential::elementary {

// 2^k for k in [-1022, 1023].
inline double PowerOfTwo(int k)
{
    return std::bit_cast<double>(static_cast<std::uint64_t>(k + 1023) << 52);
}

// a 2^k for a result that is normal or overflows, k in [-1100, 1100]: two
// exact factors, so the only rounding is the overflow to infinity.
inline double ScaleNormal(double a, int k)
{
    const int first = k / 2;
    return a * PowerOfTwo(first) * PowerOfTwo(k - first);
}

// The double nearest to (top + s) 2^e, where top has bit 63 set and s stands
// for anything in (0, 1) where sticky is set (and 0 where it is not): rounds
// once, to 53 bits or to the subnormals' last place, and overflows to
// infinity.
double RoundBits(std::uint64_t top, bool sticky, int e, bool negative);

// Ziv's rounding test for a value v = (h + l) (1 + d), |d| <= eps, whose
// magnitude is at least 2^-1000 (so that neither it nor the bound is
// subnormal): sets out to the double nearest to v and returns true where
// every value within the bound rounds to it. Rounding to nearest is monotone,
// so h + (l - e) and h + (l + e) bracket the rounding of every such value,
// provided eps exceeds the true bound by 2^-100, which covers the rounding
// of l -+ e (|l| <= 2^-53 |h|).
inline bool RoundWithin(double h, double l, double eps, double& out)
{
    const double e = eps * (h < 0 ? -h : h);
    const double low = h + (l - e);
    const double high = h + (l + e);
    if (low != high)
        return false;
    out = low;
    return true;
}

// Ziv's rounding test for a positive value v = (h + l) (1 + d), |d| <= eps,
// h in [0.5, 2), to be scaled by 2^scale (scale in [-1100, 1100]): sets out
// to the double nearest to v 2^scale and returns true where every value within
// the bound rounds to it; returns false where the bound straddles a rounding
// boundary. eps must exceed the true bound by 2^-100 to cover the roundings
// of the test itself.
inline bool RoundWithin(double h, double l, double eps, int scale, double& out)
{
    const double e = eps * h;
    if (scale >= -1021) {
        // v 2^scale >= 2^-1022: normal, and rounding commutes with the scaling.
        const double low = h + (l - e);
        const double high = h + (l + e);
        if (low != high)
            return false;
        out = ScaleNormal(low, scale);
        return true;
    }
    if (scale < -1100)
        return false;
    // The subnormals and the lowest normal binade share the last place
    // 2^-1074: round v 2^(scale + 1074) to an integer. The scaling is exact
    // (it stays among the normal doubles), u < 2^53.
    const double toUnits = ScaleNormal(1.0, scale + 1074);
    const double uh = h * toUnits;
    const double ul = l * toUnits;
    const double eu = e * toUnits + 0x1p-50; // the additions below round by 2^-53 at most
    const auto whole = static_cast<std::uint64_t>(uh);
    const double fraction = uh - static_cast<double>(whole); // exact
    const double low = fraction + (ul - eu);
    const double high = fraction + (ul + eu);
    const auto nearest = [](double g) { return g < -0.5 ? -1 : g < 0.5 ? 0 : g < 1.5 ? 1 : 2; };
    const int lowStep = nearest(low);
    if (lowStep != nearest(high))
        return false;
    const auto units = static_cast<std::uint64_t>(static_cast<std::int64_t>(whole) + lowStep);
    out = static_cast<double>(units) * 0x1p-1074; // exact
    return true;
}

} // namespace potential::elementary
