#include "core/vector_kernel/interior_trap.h"

#include "core/potential_kernel.h"
#include "core/shading.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

namespace potential {
namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double DefaultRadiusSquared = 4.0;

bool InDisc(const TrapDisc& disc, double zr, double zi)
{
    const double dr = zr - disc.re;
    const double di = zi - disc.im;
    return dr * dr + di * di <= disc.radiusSquared;
}

bool InTrap(const InteriorTrap& trap, double zr, double zi)
{
    return InDisc(trap.discs[0], zr, zi) || InDisc(trap.discs[1], zr, zi);
}

// Runs the scalar loop's step from (zr, zi) inside the trap and reports the
// first iterate that leaves it or the radius.
testing::AssertionResult StaysCaught(const InteriorTrap& trap, double zr, double zi, double cr, double ci,
                                     double radiusSquared, int steps)
{
    double x2 = zr * zr;
    double y2 = zi * zi;
    for (int k = 1; k <= steps; ++k) {
        zi = 2.0 * zr * zi + ci;
        zr = x2 - y2 + cr;
        x2 = zr * zr;
        y2 = zi * zi;
        if (!(x2 + y2 < radiusSquared) || !InTrap(trap, zr, zi)) {
            return testing::AssertionFailure() << "left at step " << k << ": z = " << zr << " + " << zi << "i";
        }
    }
    return testing::AssertionSuccess();
}

TEST(InteriorTrap, FoundForAttractingCyclesAloneAndOnlyInsideTheRadius)
{
    struct Case {
        std::string name;
        double cr;
        double ci;
        double radiusSquared;
        bool found;
    };
    const Case cases[] = {
        {"c = 0, a superattracting fixed point", 0.0, 0.0, DefaultRadiusSquared, true},
        {"deep in the cardioid", 0.2, 0.3, DefaultRadiusSquared, true},
        {"close to the cusp, multiplier 0.98", 0.2499, 0.0, DefaultRadiusSquared, true},
        {"cardioid side of the neck", -0.7499, 0.0, DefaultRadiusSquared, true},
        {"c = -1, a superattracting 2-cycle", -1.0, 0.0, DefaultRadiusSquared, true},
        {"2-cycle side of the neck", -0.7501, 0.0, DefaultRadiusSquared, true},
        {"off the axis in the 2-cycle disc", -1.1, 0.1, DefaultRadiusSquared, true},
        {"close to the 2-cycle disc's far end", -1.2499, 0.0, DefaultRadiusSquared, true},
        {"a subnormal constant", 1e-310, -1e-310, DefaultRadiusSquared, true},
        {"radius 1e9", -1.0, 0.0, 1e18, true},
        {"the cusp, a neutral fixed point", 0.25, 0.0, DefaultRadiusSquared, false},
        {"the neck, neutral for both", -0.75, 0.0, DefaultRadiusSquared, false},
        {"just outside the cusp", 0.2501, 0.0, DefaultRadiusSquared, false},
        {"the 4-cycle bulb", -1.3, 0.0, DefaultRadiusSquared, false},
        {"outside the set", 0.5, 0.5, DefaultRadiusSquared, false},
        {"a huge constant", 1e300, 0.0, DefaultRadiusSquared, false},
        {"an infinite constant", 0.0, -std::numeric_limits<double>::infinity(), DefaultRadiusSquared, false},
        {"a NaN constant", NaN, 0.0, DefaultRadiusSquared, false},
        // The 2-cycle passes through -1: no disc around it fits in radius 1.
        {"radius below the cycle", -1.0, 0.0, 1.0, false},
        {"NaN radius", 0.0, 0.0, NaN, false},
    };
    for (const Case& c : cases) {
        const InteriorTrap trap = FindInteriorTrap(c.cr, c.ci, c.radiusSquared);
        EXPECT_EQ(trap.found, c.found) << c.name;
        if (trap.found) {
            EXPECT_GT(trap.discs[0].radiusSquared, 0.0) << c.name;
            EXPECT_GT(trap.discs[1].radiusSquared, 0.0) << c.name;
        }
    }
}

// The traps' promise checked against the scalar loop's own arithmetic: from
// points all over the discs, including their edges, every later iterate
// passes the disc test and stays below the radius. Constants are drawn
// across both regions and hard against their edges, where the discs are
// thinnest and the roundings matter most.
TEST(InteriorTrap, HoldsEveryOrbitThatEntersIt)
{
    std::mt19937_64 random(20261215);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double pi = std::acos(-1.0);
    int trapsTried = 0;
    for (int i = 0; i < 600; ++i) {
        // Points on the edge of the cardioid or of the 2-cycle disc, moved
        // in by a distance from 1e-9 to 0.3.
        const double angle = 2.0 * pi * unit(random);
        const double inward = std::pow(10.0, -9.0 + 8.5 * unit(random));
        double cr;
        double ci;
        if (i % 2 == 0) {
            const double m = 1.0 - inward; // |multiplier| of the fixed point
            cr = 0.5 * m * std::cos(angle) - 0.25 * m * m * std::cos(2.0 * angle);
            ci = 0.5 * m * std::sin(angle) - 0.25 * m * m * std::sin(2.0 * angle);
        } else {
            cr = -1.0 + 0.25 * (1.0 - inward) * std::cos(angle);
            ci = 0.25 * (1.0 - inward) * std::sin(angle);
        }
        for (const double radiusSquared : {DefaultRadiusSquared, 2.25, 1e18}) {
            const InteriorTrap trap = FindInteriorTrap(cr, ci, radiusSquared);
            if (!trap.found)
                continue;
            ++trapsTried;
            for (const TrapDisc& disc : trap.discs) {
                const double r = std::sqrt(disc.radiusSquared);
                for (int j = 0; j < 8; ++j) {
                    const double a = 2.0 * pi * unit(random);
                    // Edge points nudged inward until the disc test takes them.
                    double scale = j < 4 ? 1.0 : unit(random);
                    double zr = disc.re + scale * r * std::cos(a);
                    double zi = disc.im + scale * r * std::sin(a);
                    while (!InDisc(disc, zr, zi)) {
                        scale *= 1.0 - 1e-15;
                        zr = disc.re + scale * r * std::cos(a);
                        zi = disc.im + scale * r * std::sin(a);
                    }
                    EXPECT_TRUE(StaysCaught(trap, zr, zi, cr, ci, radiusSquared, 400))
                        << "c = " << cr << " + " << ci << "i, R^2 = " << radiusSquared;
                }
            }
        }
    }
    // Most constants so close to the edges still get a trap.
    EXPECT_GT(trapsTried, 1000);
}

TEST(InteriorTrap, GivesALevelOnlyWhereEveryEndingInATrapShadesAlike)
{
    struct Case {
        std::string name;
        double intensity;
        std::int32_t n;
        int level;
    };
    const Case cases[] = {
        {"limit 96, intensity 1", 1.0, 96, 255},
        {"limit 32767, intensity 1e15", 1e15, 32767, 255},
        {"the last finite divisor, intensity 1e300", 1e300, LastFiniteDivisorCounter + 1, 255},
        {"negative intensity", -3.5, 2000, 255},
        {"limit 96, intensity 1e30: m moves the level", 1e30, 96, -1},
        {"limit 4: m moves the level", 1.0, 4, -1},
        {"counters the bounds leave alone", 1.0, 1010, -1},
        {"NaN intensity", NaN, 32767, ShadeGray(0.0, NaN)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TrappedLevel(c.intensity, c.n), c.level) << c.name;
}

} // namespace
} // namespace potential
