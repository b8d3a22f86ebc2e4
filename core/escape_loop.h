#pragma once

#include "core/potential_kernel.h"

#include <cstdint>

namespace potential {

// The loop of ComputePotential, with a look after every step that neither
// reached the limit nor escaped: look(zr, zi, n) sees the new state and may
// raise the counter n; it returns false to end the loop there. The steps, the
// tests and their order are the scalar loop's whatever the look does, so a
// look that only skips whole periods of a repeating orbit ends on the very
// iterate and counter of the full loop.
template <class Look>
double EscapeLoopPotential(double zr, double zi, double cr, double ci, double radius, std::int32_t maxIter, Look&& look)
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
        if (!look(zr, zi, n))
            break;
    }
    return PotentialFromOrbit(x2, m, n);
}

} // namespace potential
