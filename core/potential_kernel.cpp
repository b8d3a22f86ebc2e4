#include "potential_kernel.h"

#include <cmath>

namespace potential {

namespace {
// Below this square of the last real part the orbit counts as sitting on the
// imaginary axis and the potential is taken as 0 (also avoids log10(0)).
constexpr double RealPartGuard = 0.000001;
} // namespace

double PotentialFromOrbit(double x2, double m, std::int32_t n)
{
    if (std::fabs(x2) < RealPartGuard)
        return 0.0;
    // 2^n is exact for every counter the loop can reach (n <= 2^31 - 1 gives +inf,
    // which is what the division by a huge power of two yields anyway).
    return std::log10(m) * 0.5 / std::ldexp(1.0, n);
}

double ComputePotential(double zr, double zi, double cr, double ci,
                        double radius, std::int32_t maxIter)
{
    const double radiusSquared = radius * radius;
    std::int32_t n = 1;
    double x2 = zr * zr;
    double y2 = zi * zi;
    double m;
    for (;;) {
        ++n;
        zi = 2.0 * zr * zi + ci;
        zr = x2 - y2 + cr;
        x2 = zr * zr;
        y2 = zi * zi;
        m = x2 + y2;
        if (n >= maxIter)
            break;
        if (!(m < radiusSquared))
            break;
    }
    return PotentialFromOrbit(x2, m, n);
}

} // namespace potential
