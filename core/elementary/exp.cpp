#include "core/elementary/correctly_rounded.h"

#include "core/elementary/accurate_path.h"
#include "core/elementary/fast_paths.h"
#include "core/elementary/rounding.h"

#include <cmath>
#include <limits>

namespace potential {

namespace {
// exp(x) overflows above ln(DBL_MAX) = 709.78... and rounds to zero below
// ln(2^-1075) = -745.13...; between these and the constants the fast path or
// the accurate path decides.
constexpr double OverflowArgument = 709.8;
constexpr double UnderflowArgument = -745.2;
// |x| < 2^-54: exp(x) is within a quarter of a unit of 1 from either side.
constexpr double TinyArgument = 0x1p-54;
} // namespace

double CorrectlyRoundedExp(double x)
{
    using namespace elementary;
    if (std::isnan(x))
        return x + x;
    if (x > OverflowArgument)
        return std::numeric_limits<double>::infinity();
    if (x < UnderflowArgument)
        return 0.0;
    if (std::fabs(x) < TinyArgument)
        return 1.0;
    const ScaledDoubleDouble e = ExpApproximation({x, 0.0});
    double out;
    if (RoundWithin(e.value.hi, e.value.lo, ExpBound, e.scale, out))
        return out;
    return AccurateExp(x);
}

} // namespace potential
