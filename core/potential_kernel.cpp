#include "core/potential_kernel.h"
#include "core/escape_loop.h"

#include "core/elementary/correctly_rounded.h"

#include <cmath>

namespace potential {

namespace {
// The divisor 2^n, which the potential's exponential form writes as
// exp(n * 0.6931471805599453). ldexp makes the power of two exactly for every
// counter up to 1023, within rounding of that form. At n = 1024 the power of
// two overflows to infinity while the form is still finite (its constant is
// ln 2 rounded down), so that one counter takes the form's own value.
constexpr double LastFiniteDivisor = 0x1.fffffffffff2ap+1023; // 1.7976931348622732e308

double PowerOfTwoDivisor(std::int32_t n)
{
    return n == LastFiniteDivisorCounter ? LastFiniteDivisor : std::ldexp(1.0, n);
}
} // namespace

double PotentialFromOrbit(double x2, double m, std::int32_t n)
{
    if (std::fabs(x2) < RealPartGuard)
        return 0.0;
    return CorrectlyRoundedLog10(m) * 0.5 / PowerOfTwoDivisor(n);
}

double ComputePotential(double zr, double zi, double cr, double ci, double radius, std::int32_t maxIter)
{
    return EscapeLoopPotential(zr, zi, cr, ci, radius, maxIter, [](double, double, std::int32_t&) { return true; });
}

} // namespace potential
