#pragma once

#include <cstdint>

namespace potential {

// Below this square of the last real part the orbit counts as sitting on the
// imaginary axis and the potential is taken as 0 (also avoids log10(0)).
constexpr double RealPartGuard = 0.000001;

// The last counter whose divisor 2^n is finite; above it the potential of a
// finite, non-zero logarithm is a zero.
constexpr std::int32_t LastFiniteDivisorCounter = 1024;

// Escape-time potential of z <- z^2 + c started at z0 = zr + zi*i with
// c = cr + ci*i. Iterates until |z|^2 reaches radius^2 (a NaN also stops it)
// or the counter n, which starts at 1 and is raised before every iteration,
// reaches maxIter; at least one iteration always runs. Returns 0 when the last
// real part squared is below 1e-6, else log10(|z|^2) * 0.5 / 2^n. The result
// may be negative (bounded orbits inside the unit circle), infinite or NaN.
double ComputePotential(double zr, double zi, double cr, double ci, double radius, std::int32_t maxIter);

// The final step of ComputePotential, shared with the vectorised path so that
// both turn the same last iterate and counter into the same double.
double PotentialFromOrbit(double x2, double m, std::int32_t n);

} // namespace potential
