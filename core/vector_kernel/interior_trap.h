#pragma once

#include <cstdint>

namespace potential {

// The square of the largest |z| a trap may hold: every orbit caught in one
// ends with m below it, so the level of a caught pixel is settled once for
// m in [0, TrapLargestSquare) (see TrappedLevel).
constexpr double TrapLargestSquare = 4.0;

// A disc of the plane: z is in it when (zr - re)^2 + (zi - im)^2, rounded,
// is at most radiusSquared.
struct TrapDisc {
    double re = 0.0;
    double im = 0.0;
    double radiusSquared = -1.0; // -1: holds nothing
};

// Two discs (the same one twice for a fixed point) that the double-precision
// step z <- z^2 + c maps into their union, each inside |z|^2 < R^2: an orbit
// that enters one stays in them forever and never escapes.
struct InteriorTrap {
    TrapDisc discs[2];
    bool found = false;
};

// A trap around the attracting fixed point (c in the main cardioid) or
// 2-cycle (c in the disc |c + 1| < 1/4) of z <- z^2 + c, for an escape radius
// whose square is radiusSquared; none elsewhere, and none where the bounds
// below cannot prove one.
//
// The proof: for |z - w| <= r, z^2 + c - v = (z - w)(z + w) + (w^2 + c - v),
// so the exact step lands within r (r + 2|w|) + |w^2 + c - v| of v; the
// rounding of the step's five operations adds at most 2^-50 (B^2 + |c| + 1)
// for |z| <= B, taken here with a factor of 4 to spare. A disc around w is
// kept when that sum is below the radius of the disc around v, with a
// relative margin of 2^-40 for the roundings of the bounds themselves.
InteriorTrap FindInteriorTrap(double cr, double ci, double radiusSquared);

// The grey level of every pixel whose orbit is caught in a trap and so runs
// to the limit, ending at counter n with m below TrapLargestSquare: where the
// shading gives them all one level, that level; otherwise -1.
int TrappedLevel(double intensity, std::int32_t n);

} // namespace potential
