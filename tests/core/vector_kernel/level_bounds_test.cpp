#include "core/vector_kernel/level_bounds.h"
#include "core/potential_kernel.h"
#include "core/shading.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace potential {
namespace {

constexpr double Inf = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

std::uint8_t ScalarLevel(double x2, double m, std::int32_t n, double intensity)
{
    return ShadeGray(PotentialFromOrbit(x2, m, n), intensity);
}

TEST(LevelBounds, DecidesTheCommonCasesWithoutTheLogarithm)
{
    struct Case {
        const char* name;
        double x2;
        double m;
        std::int32_t n;
        double intensity;
        int level;
    };
    const Case cases[] = {
        {"fast escape is black", 1e6, 1e6, 5, 200.0, 0},
        {"huge m, early counter is black", 1e300, 1e300, 8, 200.0, 0},
        {"interior at limit 96 is white", 0.25, 0.5, 96, 200.0, 255},
        {"interior with tiny m is white", 1e-6, 1e-6, 96, 200.0, 255},
        {"any m at zero intensity is white", 1e300, 1e300, 2, 0.0, 255},
        {"real-part guard gives the zero potential's level", 1e-7, 1e10, 3, 200.0, 255},
        {"guard with NaN intensity", 0.0, 0.0, 3, NaN, 0},
        {"near the middle of the grey ramp", 1e6, 1e6, 10, 200.0, -1},
        {"negative intensity is never black", 1e6, 1e6, 5, -200.0, -1},
        {"counter beyond the bounds", 0.25, 0.5, 1001, 200.0, -1},
        {"infinite m", Inf, Inf, 5, 200.0, -1},
        {"NaN m", NaN, NaN, 5, 200.0, -1},
        {"infinite intensity", 1e6, 1e6, 5, Inf, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LevelBounds(c.intensity).Level(c.x2, c.m, c.n), c.level) << c.name;
        if (c.level >= 0) {
            EXPECT_EQ(c.level, ScalarLevel(c.x2, c.m, c.n, c.intensity)) << c.name;
        }
    }
}

// The potential of m = 2^e at counter n, times the intensity, placed on the
// edge between two levels: every m around it must be decided as the scalar
// shading decides it, or left undecided.
double IntensityPlacing(double m, std::int32_t n, double exponent)
{
    return exponent / PotentialFromOrbit(m, m, n);
}

TEST(LevelBounds, AgreesWithTheScalarShadingAtEveryExponentAndAroundTheEdges)
{
    const std::int32_t counters[] = {2, 3, 7, 20, 64, 96, 127, 128, 500, 999, 1000};
    std::vector<double> intensities = {200.0, 1.0,   1e-3, 1e15,   1e300,  1.7976931348623157e308,
                                       -3.5,  -1e15, 0.0,  1e-300, 5e-324, 1e200};
    // Intensities that put a power of two right on the edge of level 0
    // (255 exp(-t) = 1), of level 254 and of exp rounding to 1, for a few
    // counters.
    for (const std::int32_t n : {3, 20, 96, 1000}) {
        for (const double m : {2.0, 0x1p20, 0x1p500, 0x1p-19}) {
            for (const double t : {std::log(255.0), 5.6, 1.0 / 255.0, 0x1p-54, 0x1p-60, 0x1p-61}) {
                const double intensity = IntensityPlacing(m, n, t);
                if (std::isfinite(intensity))
                    intensities.push_back(intensity);
            }
        }
    }
    int decided = 0;
    for (const double intensity : intensities) {
        const LevelBounds bounds(intensity);
        for (const std::int32_t n : counters) {
            for (int e = -20; e <= 1023; ++e) {
                const double power = std::ldexp(1.0, e);
                for (const double m :
                     {power, std::nextafter(power, Inf), std::nextafter(2.0 * power, 0.0), 1.5 * power}) {
                    if (!std::isfinite(m) || m < RealPartGuard)
                        continue;
                    const int level = bounds.Level(m, m, n);
                    if (level < 0)
                        continue;
                    ++decided;
                    ASSERT_EQ(level, ScalarLevel(m, m, n, intensity))
                        << "m " << m << ", counter " << n << ", intensity " << intensity;
                }
            }
        }
    }
    // Most of these are decided, or the bounds would be of no use.
    EXPECT_GT(decided, 200000);
}

// From the settled counter on, every ending a running pixel can have shades
// to the zero potential's level: m from the guard up to past the largest an
// escaping step can give, at that counter, the next ones, and counters whose
// divisor 2^n is infinite.
TEST(SettledCounter, SettlesOnlyCountersWhereEveryEndingShadesAlike)
{
    struct Case {
        const char* name;
        double intensity;
        double radiusSquared;
        bool settles;
    };
    const Case cases[] = {
        {"default intensity and radius", 1.0, 4.0, true},
        {"boundary zoom intensity", 1e15, 4.0, true},
        {"largest radius", 1e15, 1e18, true},
        {"negative intensity", -3.5, 4.0, true},
        {"zero intensity", 0.0, 4.0, true},
        {"intensity beyond the bounds' counters", 1e300, 4.0, false},
        {"NaN intensity", NaN, 4.0, false},
        {"infinite radius", 1.0, Inf, false},
        {"NaN radius", 1.0, NaN, false},
    };
    for (const Case& c : cases) {
        const std::int32_t settled = SettledCounter(c.intensity, c.radiusSquared);
        ASSERT_EQ(settled != NoSettledCounter, c.settles) << c.name;
        if (!c.settles)
            continue;
        EXPECT_GE(settled, 3) << c.name;
        const int zeroLevel = ShadeGray(0.0, c.intensity);
        const double radius = std::sqrt(c.radiusSquared);
        const double largestM = (2.0 * c.radiusSquared + radius) * (2.0 * c.radiusSquared + radius);
        for (const std::int32_t n : {settled, settled + 1, settled + 37, 1024, 1025, 32767}) {
            for (double m = RealPartGuard; m <= 2.0 * largestM; m *= 1.37) {
                EXPECT_EQ(ScalarLevel(m, m, n, c.intensity), zeroLevel) << c.name << ": m " << m << " at counter " << n;
            }
            EXPECT_EQ(ScalarLevel(largestM, largestM, n, c.intensity), zeroLevel) << c.name << " at counter " << n;
            EXPECT_EQ(ScalarLevel(0.0, 0.0, n, c.intensity), zeroLevel) << c.name << ", the guard, at counter " << n;
        }
    }
    // Settling early is the point: about 60 + log2(intensity) steps.
    EXPECT_LE(SettledCounter(1.0, 4.0), 80);
    EXPECT_LE(SettledCounter(1e15, 4.0), 130);
}

} // namespace
} // namespace potential
