#include "core/potential_kernel.h"
#include "core/shading.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>

namespace potential {
namespace {

constexpr double DefaultRadius = 1000.0;
constexpr std::int32_t DefaultLimit = 96;
constexpr double DefaultIntensity = 200.0;

struct MandelbrotPoint {
    const char* name;
    double cr;
    double ci;
    std::int32_t maxIter;
    int level;
};

void PrintTo(const MandelbrotPoint& point, std::ostream* os)
{
    *os << point.name;
}

class DefaultViewLevels : public ::testing::TestWithParam<MandelbrotPoint> {};

TEST_P(DefaultViewLevels, GreyLevelOfTheConstant)
{
    const MandelbrotPoint& p = GetParam();
    const double potential = ComputePotential(0.0, 0.0, p.cr, p.ci, DefaultRadius, p.maxIter);
    EXPECT_EQ(ShadeGray(potential, DefaultIntensity), p.level) << "potential " << potential;
}

INSTANTIATE_TEST_SUITE_P(Kernel, DefaultViewLevels,
                         ::testing::Values(MandelbrotPoint{"Origin", 0.0, 0.0, DefaultLimit, 255},
                                           MandelbrotPoint{"MinusTwo", -2.0, 0.0, DefaultLimit, 255},
                                           MandelbrotPoint{"MinusOne", -1.0, 0.0, DefaultLimit, 255},
                                           MandelbrotPoint{"InsideBelowUnitCircle", 0.3, 0.5, DefaultLimit, 255},
                                           MandelbrotPoint{"SeahorseLateEscape", -0.75, 0.1, DefaultLimit, 254},
                                           MandelbrotPoint{"CuspLateEscape", 0.26, 0.0, DefaultLimit, 254},
                                           MandelbrotPoint{"RealAxis035", 0.35, 0.0, DefaultLimit, 221},
                                           MandelbrotPoint{"RealAxis04", 0.4, 0.0, DefaultLimit, 158},
                                           MandelbrotPoint{"RealAxis05", 0.5, 0.0, DefaultLimit, 51},
                                           MandelbrotPoint{"Diagonal05", 0.5, 0.5, DefaultLimit, 43},
                                           MandelbrotPoint{"ImaginaryAxis11", 0.0, 1.1, DefaultLimit, 24},
                                           MandelbrotPoint{"LeftEdge", -2.1, 0.0, DefaultLimit, 0},
                                           MandelbrotPoint{"OnePlusI", 1.0, 1.0, DefaultLimit, 0},
                                           MandelbrotPoint{"TwoPlusTwoI", 2.0, 2.0, DefaultLimit, 0},
                                           MandelbrotPoint{"LimitFourHalfI", 0.0, 0.5, 4, 76},
                                           MandelbrotPoint{"LimitFourWrapsLowByte", -0.1, 0.2, 4, 24}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Kernel, ValuesOfTheClassicOrbits)
{
    // c = 0 stays at 0: the guard returns 0 instead of log10(0).
    EXPECT_EQ(ComputePotential(0, 0, 0, 0, DefaultRadius, DefaultLimit), 0.0);
    // c = -2 settles at 2 without escaping: log10(4) / 2 / 2^96.
    EXPECT_DOUBLE_EQ(ComputePotential(0, 0, -2, 0, DefaultRadius, DefaultLimit),
                     std::log10(4.0) * 0.5 / std::ldexp(1.0, 96));
    // c = -1 ends on z = -1, so log10(1) gives an exact 0.
    const double minusOne = ComputePotential(0, 0, -1, 0, DefaultRadius, DefaultLimit);
    EXPECT_EQ(minusOne, 0.0);
    EXPECT_FALSE(std::signbit(minusOne));
    // Bounded orbits inside the unit circle have a tiny negative potential.
    const double inside = ComputePotential(0, 0, 0.3, 0.5, DefaultRadius, DefaultLimit);
    EXPECT_LT(inside, 0.0);
    EXPECT_NEAR(inside, -1.1e-30, 0.05e-30);
    EXPECT_NEAR(ComputePotential(0, 0, 2, 2, DefaultRadius, DefaultLimit), 0.1258, 0.0001);
    EXPECT_NEAR(ComputePotential(0, 0, 1, 1, DefaultRadius, DefaultLimit), 0.0621, 0.0001);
    EXPECT_NEAR(ComputePotential(0, 0, 0.5, 0.5, DefaultRadius, DefaultLimit), 0.008786, 0.000001);
    EXPECT_NEAR(ComputePotential(0, 0, 0, 0.5, DefaultRadius, 4), -0.0316, 0.0001);
}

struct CounterEdge {
    std::int32_t maxIter;
    int level;
};

void PrintTo(const CounterEdge& edge, std::ostream* os)
{
    *os << "limit " << edge.maxIter;
}

class CounterEdgeLevels : public ::testing::TestWithParam<CounterEdge> {};

// c = -2 sits at z = 2 until the limit, so only the divisor 2^n is left to
// tell the levels apart: up to n = 1024 it is finite and a huge intensity
// still shades just below white; from 1025 on it is infinite and P is 0.
TEST_P(CounterEdgeLevels, HugeIntensityAtTheLastFiniteDivisor)
{
    const double potential = ComputePotential(0, 0, -2, 0, DefaultRadius, GetParam().maxIter);
    EXPECT_EQ(ShadeGray(potential, 1e300), GetParam().level) << "potential " << potential;
}

INSTANTIATE_TEST_SUITE_P(Kernel, CounterEdgeLevels,
                         ::testing::Values(CounterEdge{1023, 254}, CounterEdge{1024, 254}, CounterEdge{1025, 255}),
                         [](const auto& info) { return "Limit" + std::to_string(info.param.maxIter); });

TEST(Kernel, DivisorAtCounter1024IsTheExponentialForm)
{
    EXPECT_EQ(ComputePotential(0, 0, -2, 0, DefaultRadius, 1024), std::log10(4.0) * 0.5 / 1.7976931348622732e308);
    EXPECT_EQ(ComputePotential(0, 0, -2, 0, DefaultRadius, 1023), std::log10(4.0) * 0.5 / std::ldexp(1.0, 1023));
}

TEST(Kernel, CounterAndLastIterateFollowTheLoopOrder)
{
    // 2 + 2i escapes in the 4th iteration, so n = 5 and the result is log10(m) / 2 / 32.
    double zr = 0, zi = 0, m = 0;
    for (int k = 0; k < 4; ++k) {
        const double x2 = zr * zr, y2 = zi * zi;
        zi = 2.0 * zr * zi + 2.0;
        zr = x2 - y2 + 2.0;
        m = zr * zr + zi * zi;
    }
    EXPECT_EQ(ComputePotential(0, 0, 2, 2, DefaultRadius, DefaultLimit), std::log10(m) * 0.5 / 32.0);
    // A limit of 2 or less still runs exactly one iteration: z1 = c = 3, n = 2.
    for (std::int32_t limit : {2, 1, 0, -5})
        EXPECT_EQ(ComputePotential(0, 0, 3, 0, DefaultRadius, limit), std::log10(9.0) * 0.5 / 4.0) << limit;
    // The limit test comes before the escape test: with limit 3, 2 + 2i stops at n = 3 anyway.
    const double z1 = 2.0, y1 = 2.0;
    const double zi2 = 2.0 * z1 * y1 + 2.0, zr2 = z1 * z1 - y1 * y1 + 2.0;
    EXPECT_EQ(ComputePotential(0, 0, 2, 2, DefaultRadius, 3), std::log10(zr2 * zr2 + zi2 * zi2) * 0.5 / 8.0);
}

TEST(Kernel, GuardLooksOnlyAtTheRealPart)
{
    // With radius 10, z1 = 0.0005 + 50i escapes at once with a large imaginary
    // part, yet the real part squared is below 1e-6, so the potential is 0.
    EXPECT_EQ(ComputePotential(0, 0, 0.0005, 50, 10.0, DefaultLimit), 0.0);
    EXPECT_GT(ComputePotential(0, 0, 0.002, 50, 10.0, DefaultLimit), 0.0);
}

TEST(Kernel, ExtremeInputs)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // x2 overflows after one iteration: m is infinite and so is the potential.
    EXPECT_EQ(ComputePotential(0, 0, 1e200, 0, DefaultRadius, DefaultLimit), inf);
    EXPECT_EQ(ShadeGray(inf, DefaultIntensity), 0);
    // Plain doubles: x2 - y2 is inf - inf, a NaN real part.
    EXPECT_TRUE(std::isnan(ComputePotential(1e200, 1e200, 0, 0, DefaultRadius, DefaultLimit)));
    EXPECT_TRUE(std::isnan(ComputePotential(nan, 0, 0, 0, DefaultRadius, DefaultLimit)));
    EXPECT_EQ(ShadeGray(ComputePotential(nan, 0, 0, 0, DefaultRadius, DefaultLimit), DefaultIntensity), 0);
    EXPECT_EQ(ComputePotential(0, 0, -inf, 0, DefaultRadius, DefaultLimit), inf);
    // Subnormal and signed-zero inputs stay bounded at 0.
    EXPECT_EQ(ComputePotential(-0.0, -0.0, 4.9e-324, -0.0, DefaultRadius, DefaultLimit), 0.0);
    // A huge limit is honoured without overflowing the counter: c = -1 never escapes.
    EXPECT_EQ(ComputePotential(0, 0, -1, 0, 2.0, 100000), 0.0);
}

} // namespace
} // namespace potential
