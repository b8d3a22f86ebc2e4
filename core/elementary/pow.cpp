#include "core/elementary/correctly_rounded.h"

#include "core/elementary/accurate_path.h"
#include "core/elementary/fast_paths.h"
#include "core/elementary/rounding.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace potential {

namespace {
using elementary::DoubleDouble;

constexpr double Infinity = std::numeric_limits<double>::infinity();
// |y log x| beyond this: x^y is far outside the doubles (overflow above
// 709.79, zero below -745.14), whatever the roundings of the approximation.
constexpr double SurelyOutside = 760.0;
constexpr double OverflowExponent = 709.8;
constexpr double UnderflowExponent = -745.2;

bool IsInteger(double y)
{
    // Every double of 2^52 or more is an integer.
    return std::fabs(y) >= 0x1p52 || y == static_cast<double>(static_cast<std::int64_t>(y));
}

bool IsOddInteger(double y)
{
    return std::fabs(y) < 0x1p53 && IsInteger(y) && (static_cast<std::int64_t>(y) & 1) != 0;
}
} // namespace

double CorrectlyRoundedPow(double x, double y)
{
    using namespace elementary;
    // Annex F's special cases, in its order of precedence.
    if (y == 0.0 || x == 1.0)
        return 1.0;
    if (std::isnan(x) || std::isnan(y))
        return x + y;
    const bool odd = IsOddInteger(y);
    if (x == 0.0) {
        if (y < 0.0)
            return odd ? std::copysign(Infinity, x) : Infinity;
        return odd ? x : 0.0;
    }
    if (std::isinf(y)) {
        const double size = std::fabs(x);
        if (size == 1.0)
            return 1.0;
        return (size < 1.0) == (y < 0.0) ? Infinity : 0.0;
    }
    if (std::isinf(x)) {
        if (x > 0.0)
            return y < 0.0 ? 0.0 : Infinity;
        if (y < 0.0)
            return odd ? -0.0 : 0.0;
        return odd ? -Infinity : Infinity;
    }
    const double sign = x < 0.0 && odd ? -1.0 : 1.0;
    if (x < 0.0) {
        if (!IsInteger(y))
            return std::numeric_limits<double>::quiet_NaN();
        x = -x;
        if (x == 1.0)
            return sign;
    }
    // x positive finite and not 1, y finite and not 0: x^y = exp(y log x).
    const DoubleDouble log = LogApproximation(x);
    const double exponent = log.hi * y;
    if (!(std::fabs(exponent) <= SurelyOutside))
        return exponent > 0.0 ? sign * Infinity : sign * 0.0;
    // |y| <= 760 / |log x| < 2^63 here, so the product cannot overflow.
    const DoubleDouble z = Multiply(log, y);
    if (z.hi > OverflowExponent)
        return sign * Infinity;
    if (z.hi < UnderflowExponent)
        return sign * 0.0;
    // z is within |z| (LogBound + 2^-101) of y log x, which moves exp by as
    // much relatively (2^-70 allows for that and the product of the two
    // errors), beside the exponential's own ExpBound.
    const ScaledDoubleDouble e = ExpApproximation(z);
    const double bound = ExpBound + std::fabs(z.hi) * 0x1p-70;
    double out;
    if (RoundWithin(e.value.hi, e.value.lo, bound, e.scale, out))
        return sign * out;
    if (ExactPower(x, y, out))
        return sign * out;
    return sign * AccuratePow(x, y);
}

} // namespace potential
