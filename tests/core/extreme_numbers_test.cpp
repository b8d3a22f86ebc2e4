// The kernel, the shading and the plane mapping fed with signed zeros,
// subnormals, infinities, NaN and numbers near the top of the double range.
// Every expected result below is worked out by hand from the loop's steps;
// run under UBSan these also prove that no such input reaches undefined
// behaviour (the float-to-integer conversion in particular).

#include "core/pixel_pipeline.h"
#include "core/potential_kernel.h"
#include "core/shading.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <string>

namespace potential {
namespace {

constexpr double Inf = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Subnormal = std::numeric_limits<double>::denorm_min();
constexpr double LargestSubnormal = std::numeric_limits<double>::min() - Subnormal;
constexpr double Huge = 1e308;
constexpr double Radius = 1000.0;
constexpr std::int32_t Limit = 96;

// The potential of an orbit stopped after its first iteration at z1 = 0.5.
const double OneIterationAtHalf = std::log10(0.25) * 0.5 / 4.0;

enum class Outcome { Zero, PlusInfinity, NotANumber, Exactly };

struct KernelRow {
    const char* name;
    double zr, zi, cr, ci, radius;
    std::int32_t maxIter;
    Outcome outcome;
    double value = 0.0; // for Outcome::Exactly
};

void PrintTo(const KernelRow& row, std::ostream* os)
{
    *os << row.name;
}

class KernelOnExtremeInputs : public ::testing::TestWithParam<KernelRow> {};

TEST_P(KernelOnExtremeInputs, GivesTheResultTheLoopDefines)
{
    const KernelRow& row = GetParam();
    const double p = ComputePotential(row.zr, row.zi, row.cr, row.ci, row.radius, row.maxIter);
    switch (row.outcome) {
    case Outcome::Zero: EXPECT_EQ(p, 0.0); break;
    case Outcome::PlusInfinity: EXPECT_EQ(p, Inf); break;
    case Outcome::NotANumber: EXPECT_TRUE(std::isnan(p)) << p; break;
    case Outcome::Exactly: EXPECT_EQ(p, row.value); break;
    }
}

INSTANTIATE_TEST_SUITE_P(
    ExtremeNumbers, KernelOnExtremeInputs,
    ::testing::Values(
        // Squares of zeros and subnormals are 0, so the orbit never leaves the guard.
        KernelRow{"SignedZerosEverywhere", -0.0, -0.0, -0.0, -0.0, Radius, Limit, Outcome::Zero},
        KernelRow{"SubnormalStartAndConstant", Subnormal, -Subnormal, Subnormal, -Subnormal, Radius, Limit,
                  Outcome::Zero},
        KernelRow{"LargestSubnormalConstant", 0, 0, LargestSubnormal, LargestSubnormal, Radius, Limit, Outcome::Zero},
        // An infinite start meets a zero in 2 x zr x zi: the imaginary part is NaN.
        KernelRow{"InfiniteRealStart", Inf, 0, 0, 0, Radius, Limit, Outcome::NotANumber},
        KernelRow{"InfiniteImaginaryStart", 0, -Inf, 0, 0, Radius, Limit, Outcome::NotANumber},
        // An infinite real part escapes at once with an infinite potential.
        KernelRow{"InfiniteRealConstant", 0, 0, Inf, 0, Radius, Limit, Outcome::PlusInfinity},
        KernelRow{"MinusInfiniteRealConstant", 0, 0, -Inf, 0, Radius, Limit, Outcome::PlusInfinity},
        // An infinite imaginary part escapes too, but a zero real part hits the guard.
        KernelRow{"InfiniteImaginaryConstantOnTheAxis", 0, 0, 0, Inf, Radius, Limit, Outcome::Zero},
        KernelRow{"InfiniteImaginaryConstantOffTheAxis", 0, 0, 1, -Inf, Radius, Limit, Outcome::PlusInfinity},
        // NaN leaves the loop at once; only the guard can still turn it into 0.
        KernelRow{"NaNRealStart", NaN, 0, 0, 0, Radius, Limit, Outcome::NotANumber},
        KernelRow{"NaNImaginaryStart", 0, NaN, 0, 0, Radius, Limit, Outcome::NotANumber},
        KernelRow{"NaNRealConstant", 0, 0, NaN, 0, Radius, Limit, Outcome::NotANumber},
        KernelRow{"NaNImaginaryConstantOnTheAxis", 0, 0, 0, NaN, Radius, Limit, Outcome::Zero},
        KernelRow{"NaNImaginaryConstantOffTheAxis", 0, 0, 1, NaN, Radius, Limit, Outcome::NotANumber},
        // 1e154 squares to a finite 1e308, whose own square overflows.
        KernelRow{"StartWhoseSquareSquaredOverflows", 1e154, 0, 0, 0, Radius, Limit, Outcome::PlusInfinity},
        // The product is formed as written, (2 x zr) x zi: 2e308 is already infinite.
        KernelRow{"DoublingOverflowsBeforeTheZero", Huge, 0, 0, 0, Radius, Limit, Outcome::NotANumber},
        // Both squares overflow: x2 - y2 is inf - inf.
        KernelRow{"HugeStartOnBothAxes", -Huge, -Huge, 0, 0, Radius, Limit, Outcome::NotANumber},
        KernelRow{"HugeConstantOnBothAxes", 0, 0, Huge, Huge, Radius, Limit, Outcome::PlusInfinity},
        // A radius whose square is 0 or NaN fails "m < R^2" at once: one iteration.
        KernelRow{"NaNRadius", 0, 0, 0.5, 0, NaN, Limit, Outcome::Exactly, OneIterationAtHalf},
        KernelRow{"ZeroRadius", 0, 0, 0.5, 0, -0.0, Limit, Outcome::Exactly, OneIterationAtHalf},
        KernelRow{"SubnormalRadius", 0, 0, 0.5, 0, Subnormal, Limit, Outcome::Exactly, OneIterationAtHalf},
        // A radius whose square is infinite lets c = 2 run until its square overflows.
        KernelRow{"InfiniteRadius", 0, 0, 2, 0, Inf, Limit, Outcome::PlusInfinity},
        KernelRow{"MinusInfiniteRadius", 0, 0, 2, 0, -Inf, Limit, Outcome::PlusInfinity},
        KernelRow{"HugeRadius", 0, 0, 2, 0, Huge, Limit, Outcome::PlusInfinity},
        // The most negative limit still runs exactly one iteration (z1 = 0.5, n = 2);
        // the largest one stops at the escape: 2, 6, 38, 1446, so n = 5.
        KernelRow{"MostNegativeLimit", 0, 0, 0.5, 0, Radius, std::numeric_limits<std::int32_t>::min(), Outcome::Exactly,
                  OneIterationAtHalf},
        KernelRow{"LargestLimitEscapes", 0, 0, 2, 0, Radius, std::numeric_limits<std::int32_t>::max(), Outcome::Exactly,
                  std::log10(1446.0 * 1446.0) * 0.5 / 32.0},
        KernelRow{"LargestLimitInfiniteRadius", 0, 0, 2, 0, Inf, std::numeric_limits<std::int32_t>::max(),
                  Outcome::PlusInfinity}),
    [](const auto& info) { return std::string(info.param.name); });

struct ShadingRow {
    const char* name;
    double potential;
    double intensity;
    int level;
};

void PrintTo(const ShadingRow& row, std::ostream* os)
{
    *os << row.name;
}

class ShadingOfExtremeProducts : public ::testing::TestWithParam<ShadingRow> {};

TEST_P(ShadingOfExtremeProducts, GivesTheDefinedLevel)
{
    const ShadingRow& row = GetParam();
    EXPECT_EQ(ShadeGray(row.potential, row.intensity), row.level);
}

INSTANTIATE_TEST_SUITE_P(
    ExtremeNumbers, ShadingOfExtremeProducts,
    ::testing::Values(
        // 0 x inf and inf x 0 are NaN: black, whatever the signs.
        ShadingRow{"ZeroPotentialInfiniteIntensity", 0.0, Inf, 0},
        ShadingRow{"MinusZeroPotentialMinusInfiniteIntensity", -0.0, -Inf, 0},
        ShadingRow{"InfinitePotentialMinusZeroIntensity", Inf, -0.0, 0},
        ShadingRow{"MinusInfinitePotentialZeroIntensity", -Inf, 0.0, 0},
        // exp(+inf) is out of the 64-bit range, exp(-inf) is 0: black both ways.
        ShadingRow{"MinusInfinitePotential", -Inf, 1.0, 0},
        ShadingRow{"InfinitePotentialNegativeIntensity", Inf, -1.0, 0},
        ShadingRow{"NaNPotentialZeroIntensity", NaN, 0.0, 0}, ShadingRow{"NaNIntensity", 1.0, NaN, 0},
        // Products that overflow to +-inf.
        ShadingRow{"HugeTimesHuge", Huge, Huge, 0}, ShadingRow{"MinusHugeTimesHuge", -Huge, Huge, 0},
        ShadingRow{"HugeTimesMinusHuge", Huge, -Huge, 0},
        // Any finite potential with a zero intensity is white, signed zeros included.
        ShadingRow{"HugePotentialZeroIntensity", Huge, 0.0, 255},
        ShadingRow{"MinusHugePotentialMinusZeroIntensity", -Huge, -0.0, 255},
        // Products below about 1e-16 make e exactly 1.
        ShadingRow{"SubnormalPotential", Subnormal, 1.0, 255},
        ShadingRow{"MinusSubnormalPotential", -Subnormal, 1.0, 255}, ShadingRow{"SubnormalProduct", 0.5, 1e-308, 255},
        // 4.9e-16 is not below it: e is 1 - 4 ulp and 255 e truncates to 254.
        ShadingRow{"SubnormalTimesHuge", Subnormal, Huge, 254},
        // exp(44) x 255 is about 3.3e21, beyond 2^63.
        ShadingRow{"NegativeProductBeyondTheInt64Range", -1.0, 44.0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ExtremeNumbers, ViewWiderThanTheDoubleRangeIsBlack)
{
    // Right - Left overflows, so dx is infinite: column 0 is Left + 0 x inf,
    // a NaN, and every later column is infinite.
    ParameterSet parameters;
    parameters.m_left = -Huge;
    parameters.m_right = Huge;
    const PixelPipeline pipeline = MakePixelPipeline(parameters, 8, 8);
    EXPECT_TRUE(std::isnan(pipeline.plane.RealAt(0)));
    EXPECT_EQ(pipeline.plane.RealAt(1), Inf);
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(pipeline.LevelAt(x, pipeline.plane.ImagAt(0)), 0) << "column " << x;
}

TEST(ExtremeNumbers, IterationLimitsBeyondTheSignedRangeAreHeld)
{
    EXPECT_EQ(KernelIterationLimit(0), 0);
    EXPECT_EQ(KernelIterationLimit(2147483647u), 2147483647);
    EXPECT_EQ(KernelIterationLimit(2147483648u), 2147483647);
    EXPECT_EQ(KernelIterationLimit(4294967295u), 2147483647);
}

} // namespace
} // namespace potential
