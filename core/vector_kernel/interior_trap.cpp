#include "core/vector_kernel/interior_trap.h"

#include "core/vector_kernel/level_bounds.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace potential {

namespace {
// Relative room for the roundings of the bounds below.
constexpr double Slack = 0x1p-40;
// Four times the most that the roundings of one step or of one residual
// w^2 + c - v can add, per unit of the magnitudes involved.
constexpr double RoundingPerUnit = 0x1p-48;

struct Point {
    double re;
    double im;
};

// |p|, rounded up far enough for the roundings of the sum and the root, and
// for squares that lose their digits among the subnormals (|p| below 2^-400).
double Magnitude(Point p)
{
    return std::sqrt(p.re * p.re + p.im * p.im) * (1.0 + Slack) + 0x1p-399;
}

// The principal square root of a + bi.
Point SquareRoot(double a, double b)
{
    const double t = std::sqrt((std::sqrt(a * a + b * b) + std::fabs(a)) * 0.5);
    if (!(t > 0.0))
        return {t, t};
    if (a >= 0.0)
        return {t, b / (2.0 * t)};
    return {std::fabs(b) / (2.0 * t), std::copysign(t, b)};
}

// A bound on |w^2 + c - v|: how far the step's image of w lies from v. The
// sum of the parts' magnitudes bounds it without a square root.
double Residual(Point w, Point c, Point v)
{
    const double re = (w.re * w.re - w.im * w.im) + c.re - v.re;
    const double im = 2.0 * w.re * w.im + c.im - v.im;
    const double scale =
        w.re * w.re + w.im * w.im + std::fabs(c.re) + std::fabs(c.im) + std::fabs(v.re) + std::fabs(v.im) + 1.0;
    return (std::fabs(re) + std::fabs(im)) * (1.0 + Slack) + RoundingPerUnit * scale;
}

// A centre of a disc with a bound on its magnitude.
struct Centre {
    Point point;
    double magnitude;
};

Centre MakeCentre(Point p)
{
    return {p, Magnitude(p)};
}

// How far from the centre v the rounded step can take a point within r of
// w, whose image lies within `residual` of v: the radius a disc around v
// needs to hold the image of the disc around w. NaN where the disc around w
// is not fit for a trap.
double ImageRadius(const Centre& w, double r, Point c, double residual, double radiusSquared)
{
    const double bound = w.magnitude + r;
    // Every point of the disc stays below the escape radius and below
    // TrapLargestSquare, with room for the rounding of m.
    if (!(bound * bound * (1.0 + Slack) < std::min(radiusSquared, TrapLargestSquare)))
        return std::numeric_limits<double>::quiet_NaN();
    const double stepRounding = RoundingPerUnit * (bound * bound + std::fabs(c.re) + std::fabs(c.im) + 1.0);
    return (r * (r + 2.0 * w.magnitude) + residual + stepRounding) / (1.0 - Slack);
}

TrapDisc Disc(Point centre, double r)
{
    // Below r^2 with room for the roundings of the test's differences,
    // squares and sum.
    return {centre.re, centre.im, r * r * (1.0 - Slack)};
}

InteriorTrap FixedPointTrap(Point c, double radiusSquared)
{
    // Outside the main cardioid there is no attracting fixed point; this
    // test of the cardioid's equation spares most such constants the square
    // roots, and one it turns away wrongly sits on the edge, where no trap
    // could be proven anyway.
    const double x = c.re - 0.25;
    const double q = x * x + c.im * c.im;
    if (!(q * (q + x) < 0.25 * c.im * c.im))
        return {};
    // w = (1 - sqrt(1 - 4c)) / 2, the fixed point whose multiplier 2w is the
    // smaller.
    const Point root = SquareRoot(1.0 - 4.0 * c.re, -4.0 * c.im);
    const Centre w = MakeCentre({(1.0 - root.re) * 0.5, -root.im * 0.5});
    const double gap = 1.0 - 2.0 * w.magnitude; // 1 - |multiplier|
    if (!(gap > 0.0))
        return {};
    const double residual = Residual(w.point, c, w.point);
    // The disc may have any radius r below the gap, less what the roundings
    // take; the wider one catches orbits sooner.
    for (const double share : {0.9375, 0.5}) {
        const double r = gap * share;
        if (ImageRadius(w, r, c, residual, radiusSquared) <= r)
            return {{Disc(w.point, r), Disc(w.point, r)}, true};
    }
    return {};
}

InteriorTrap TwoCycleTrap(Point c, double radiusSquared)
{
    // The 2-cycle solves z^2 + z + c + 1 = 0; its multiplier is 4 (c + 1).
    const double gap = 1.0 - 4.0 * Magnitude({c.re + 1.0, c.im});
    if (!(gap > 0.0))
        return {};
    const Point root = SquareRoot(-3.0 - 4.0 * c.re, -4.0 * c.im);
    const Centre w = MakeCentre({(-1.0 + root.re) * 0.5, root.im * 0.5});
    const Centre v = MakeCentre({(-1.0 - root.re) * 0.5, -root.im * 0.5});
    const double toV = Residual(w.point, c, v.point);
    const double toW = Residual(v.point, c, w.point);
    // To first order a disc of radius r around w maps into one of 2|w| r
    // around v and back into one of |multiplier| r around w; the second
    // order terms take the rest of the gap at this radius.
    const double widest = gap / (2.0 * v.magnitude + 4.0 * w.magnitude * w.magnitude + 4.0 * w.magnitude + 1.0);
    for (const double share : {1.0, 0.125}) {
        const double r = widest * share;
        const double s = ImageRadius(w, r, c, toV, radiusSquared);
        if (ImageRadius(v, s, c, toW, radiusSquared) <= r)
            return {{Disc(w.point, r), Disc(v.point, s)}, true};
    }
    return {};
}

} // namespace

InteriorTrap FindInteriorTrap(double cr, double ci, double radiusSquared)
{
    // Only constants near the set can have an attracting cycle; this also
    // keeps every square above finite.
    if (!(std::fabs(cr) <= 2.0 && std::fabs(ci) <= 2.0))
        return {};
    const Point c{cr, ci};
    const InteriorTrap fixedPoint = FixedPointTrap(c, radiusSquared);
    return fixedPoint.found ? fixedPoint : TwoCycleTrap(c, radiusSquared);
}

int TrappedLevel(double intensity, std::int32_t n)
{
    return SettledLevel(LevelBounds(intensity), TrapLargestSquare, n);
}

} // namespace potential
