#include "core/pixel_pipeline.h"

#include <gtest/gtest.h>

namespace potential {
namespace {

TEST(PlaneMapping, RowZeroCarriesBottomAndTheEdgesAreNeverReached)
{
    ParameterSet parameters;
    parameters.m_left = -2.0;
    parameters.m_right = 1.0;
    parameters.m_bottom = -1.5;
    parameters.m_top = 1.5;
    const PlaneMapping plane = MakePlaneMapping(parameters, 300, 300);
    // The step divides by the pixel count, not by the count less one, so the last pixel lies one
    // step short of the far edge.
    EXPECT_EQ(plane.dx, 3.0 / 300.0);
    EXPECT_EQ(plane.dy, 3.0 / 300.0);
    EXPECT_EQ(plane.RealAt(0), -2.0);
    EXPECT_EQ(plane.ImagAt(0), -1.5);
    EXPECT_EQ(plane.RealAt(299), -2.0 + 299.0 * 0.01);
    EXPECT_EQ(plane.ImagAt(299), -1.5 + 299.0 * 0.01);
    EXPECT_NEAR(plane.RealAt(299), 0.99, 1e-12);
    EXPECT_NEAR(plane.ImagAt(299), 1.49, 1e-12);
    EXPECT_LT(plane.ImagAt(299), parameters.m_top);
}

TEST(PlaneMapping, StepsMayBeNegativeOrInfinite)
{
    ParameterSet parameters;
    parameters.m_left = 1.0;
    parameters.m_right = -1.0;
    // The difference of these two overflows to minus infinity before the division by the height.
    parameters.m_bottom = 1e308;
    parameters.m_top = -1e308;
    const PlaneMapping plane = MakePlaneMapping(parameters, 4, 1);
    EXPECT_EQ(plane.dx, -0.5);
    EXPECT_EQ(plane.RealAt(3), -0.5);
    EXPECT_EQ(plane.dy, -std::numeric_limits<double>::infinity());
}

TEST(PixelPipeline, SourcesPickTheMandelbrotJuliaOrAMixedSlice)
{
    ParameterSet parameters; // Mandelbrot: z0 = 0, c = pixel
    const auto pipelineFor = [&](std::array<std::string, SourceCount> texts) {
        parameters.m_source = texts;
        return MakePixelPipeline(parameters, 10, 10);
    };
    const double re = 0.3, im = -0.4;
    EXPECT_EQ(pipelineFor({"0", "0", "r", "i"}).PotentialAt(re, im), ComputePotential(0, 0, re, im, 1000.0, 96));
    EXPECT_EQ(pipelineFor({"r", "i", "-0.8", "0.156"}).PotentialAt(re, im),
              ComputePotential(re, im, -0.8, 0.156, 1000.0, 96));
    EXPECT_EQ(pipelineFor({"R", "0", "0", "I"}).PotentialAt(re, im), ComputePotential(re, 0, 0, im, 1000.0, 96));
    EXPECT_EQ(pipelineFor({"i", "r", "r ", "i"}).PotentialAt(re, im), ComputePotential(im, re, 0, im, 1000.0, 96));
}

TEST(PixelPipeline, IterationLimitReachesTheKernelUnchanged)
{
    EXPECT_EQ(KernelIterationLimit(4), 4);
    EXPECT_EQ(KernelIterationLimit(32767), 32767);
    // A limit above the signed 32-bit range is capped; a plain narrowing would turn 4294967291
    // into -5.
    EXPECT_EQ(KernelIterationLimit(4294967291u), 2147483647);
}

} // namespace
} // namespace potential
