// Every pixel of a few pictures: the potential's logarithm and the shading's
// exponential are MPFR's, rounded once, bit for bit.

#include "core/elementary/correctly_rounded.h"
#include "core/parameter_set.h"
#include "core/pixel_pipeline.h"
#include "core/potential_kernel.h"
#include "core/shading.h"
#include "tests/core/elementary/mpfr_oracle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace potential::elementary::test {
namespace {

// The last iterate of ComputePotential's loop, which the potential takes its
// logarithm of (checked against ComputePotential itself below).
struct Ending {
    double x2;
    double m;
    std::int32_t n;
};

Ending EndingOf(double zr, double zi, double cr, double ci, double radius, std::int32_t maxIter)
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
        if (n >= maxIter || !(m < radiusSquared))
            break;
    }
    return {x2, m, n};
}

struct Picture {
    const char* name;
    int width;
    int height;
    ParameterSet parameters;
};

ParameterSet Parameters(double intensity, std::array<std::string, SourceCount> sources, std::uint32_t maxIter)
{
    ParameterSet p;
    p.m_intensity = intensity;
    p.m_source = sources;
    p.m_maxIter = maxIter;
    return p;
}

TEST(CorrectlyRoundedPictures, EveryPixelMatchesMpfr)
{
    const Picture pictures[] = {
        {"default", 200, 200, Parameters(200.0, {"0", "0", "r", "i"}, 96)},
        {"default, intensity 11.745166641953547", 250, 250, Parameters(11.745166641953547, {"0", "0", "r", "i"}, 96)},
        {"julia", 160, 160, Parameters(40.0, {"r", "i", "-0.8", "0.156"}, 1000)},
    };
    for (const Picture& picture : pictures) {
        const PixelPipeline pipeline = MakePixelPipeline(picture.parameters, picture.width, picture.height);
        int failures = 0;
        for (int y = 0; y < picture.height; ++y) {
            const double imag = pipeline.plane.ImagAt(y);
            for (int x = 0; x < picture.width; ++x) {
                const double real = pipeline.plane.RealAt(x);
                const auto value = [&](SourceIndex i) { return SourceValue(pipeline.sources[i], real, imag); };
                const Ending e = EndingOf(value(SourceZr), value(SourceZi), value(SourceCr), value(SourceCi),
                                          pipeline.radius, pipeline.maxIter);
                const double potential = pipeline.PotentialAt(real, imag);
                ASSERT_EQ(potential, PotentialFromOrbit(e.x2, e.m, e.n));
                const bool logarithmAgrees = SameDouble(CorrectlyRoundedLog10(e.m), Reference(mpfr_log10, e.m));
                const double v = Reference(mpfr_exp, -potential * pipeline.intensity) * 255.0;
                const auto level = static_cast<std::uint8_t>(static_cast<std::uint64_t>(TruncateToInt64(v)) & 0xFFu);
                if ((!logarithmAgrees || level != pipeline.LevelAt(x, imag)) && ++failures <= 5)
                    ADD_FAILURE() << picture.name << ": pixel (" << x << ", " << y << ")";
            }
        }
        EXPECT_EQ(failures, 0) << picture.name;
    }
}

// Pixel (198, 0) of the default 2000 x 2000 picture at this intensity: its
// m is 0x1.fa44705333e23p+20, whose log10 glibc gives a unit too small
// (0x1.94457741502dep+2 for MPFR's ...dfp+2); 255 exp(-P intensity) is then
// exactly 80 instead of 79.99999999999999, and the level 80. MPFR says 79.
TEST(CorrectlyRoundedPictures, ThePixelGlibcShadedOneLevelTooLight)
{
    const PixelPipeline pipeline =
        MakePixelPipeline(Parameters(11.745166641953547, {"0", "0", "r", "i"}, 96), 2000, 2000);
    const double real = pipeline.plane.RealAt(198);
    const double imag = pipeline.plane.ImagAt(0);
    const double potential = pipeline.PotentialAt(real, imag);
    const double v = Reference(mpfr_exp, -potential * pipeline.intensity) * 255.0;
    EXPECT_EQ(static_cast<int>(v), 79);
    EXPECT_EQ(pipeline.LevelAt(198, imag), 79);
}

} // namespace
} // namespace potential::elementary::test
