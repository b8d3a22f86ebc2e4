#include "core/threads/band_loop.h"
#include "core/threads/band_renderer.h"
#include "core/threads/parallel_band_renderer.h"
#include "core/vector_kernel/processor_targets.h"
#include "core/vector_kernel/simd_kernel.h"
#include "core/threads/usable_processors.h"

#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <numeric>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace potential {
namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr std::int32_t LargestLimit = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t SmallestLimit = std::numeric_limits<std::int32_t>::min();
// Thread counts tried for every target: the caller alone, one per core here,
// and more threads than cores.
constexpr int ThreadCounts[] = {1, 2, 3};

struct View {
    std::string name;
    PixelPipeline pipeline;
};

PixelPipeline Pipeline(const ParameterSet& parameters, int width, int height)
{
    return MakePixelPipeline(parameters, width, height);
}

View MakeView(std::string name, int width, int height, const std::function<void(ParameterSet&)>& edit = {})
{
    ParameterSet parameters;
    if (edit)
        edit(parameters);
    return {std::move(name), Pipeline(parameters, width, height)};
}

void SetSources(ParameterSet& p, const char* zr, const char* zi, const char* cr, const char* ci)
{
    p.m_source = {zr, zi, cr, ci};
}

void SetPlane(ParameterSet& p, double left, double right, double bottom, double top)
{
    p.m_left = left;
    p.m_right = right;
    p.m_bottom = bottom;
    p.m_top = top;
}

View WithPipeline(View view, const std::function<void(PixelPipeline&)>& edit)
{
    edit(view.pipeline);
    return view;
}

// What the plain loop gives for every pixel of the canvas.
struct Picture {
    std::vector<std::uint8_t> levels;
    std::vector<double> potentials;
};

Picture ScalarPicture(const PixelPipeline& pipeline)
{
    const int width = pipeline.plane.width;
    const int height = pipeline.plane.height;
    Picture picture;
    picture.levels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    ScalarBandRenderer scalar;
    scalar.RenderBand(pipeline, 0, height, picture.levels);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            picture.potentials.push_back(pipeline.PotentialAt(pipeline.plane.RealAt(x), pipeline.plane.ImagAt(y)));
    }
    return picture;
}

// Which outputs the fast path is asked for: the render pass wants levels
// alone, which the kernel shades apart from the potentials.
enum class Outputs { LevelsAndPotentials, LevelsOnly };

// The fast path, asked for bands of bandRows rows as the render pass does.
Picture FastPicture(ParallelBandRenderer& renderer, const PixelPipeline& pipeline, int bandRows, Outputs outputs)
{
    const int width = pipeline.plane.width;
    const auto total = static_cast<std::size_t>(width) * static_cast<std::size_t>(pipeline.plane.height);
    // Filled with values no pixel can take, so a pixel left out shows.
    Picture picture{std::vector<std::uint8_t>(total, 0xA5), std::vector<double>(total, -12345.0)};
    RenderBands(
        renderer, pipeline, bandRows,
        [&](const Band& band) {
            const auto potentials = outputs == Outputs::LevelsOnly ? std::span<double>()
                                                                   : BandOf(std::span(picture.potentials), band, width);
            return BandOutputs{BandOf(std::span(picture.levels), band, width), {}, potentials};
        },
        [](const Band&, const BandOutputs&) { return true; });
    return picture;
}

bool SameDouble(double a, double b)
{
    // The sign and payload of a NaN carry no meaning for the picture.
    return (std::isnan(a) && std::isnan(b)) || std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

testing::AssertionResult SamePicture(const Picture& expected, const Picture& actual, int width, Outputs outputs)
{
    const bool potentialsToo = outputs == Outputs::LevelsAndPotentials;
    for (std::size_t i = 0; i < expected.levels.size(); ++i) {
        if (expected.levels[i] != actual.levels[i] ||
            (potentialsToo && !SameDouble(expected.potentials[i], actual.potentials[i]))) {
            return testing::AssertionFailure()
                   << "pixel (" << i % static_cast<std::size_t>(width) << ", " << i / static_cast<std::size_t>(width)
                   << "): scalar level " << int{expected.levels[i]} << " potential " << expected.potentials[i]
                   << ", fast level " << int{actual.levels[i]} << " potential " << actual.potentials[i];
        }
    }
    return testing::AssertionSuccess();
}

// Every supported instruction set on every thread count, against the scalar
// loop, pixel for pixel: the levels and potentials together, and the levels
// alone.
void ExpectFastEqualsScalar(const std::vector<View>& views, int bandRows = 32)
{
    const auto targets = SupportedSimdTargets();
    ASSERT_FALSE(targets.empty());
    for (const View& view : views) {
        const Picture expected = ScalarPicture(view.pipeline);
        for (const SimdTarget& target : targets) {
            for (int threads : ThreadCounts) {
                ParallelBandRenderer renderer(threads, target);
                for (const Outputs outputs : {Outputs::LevelsAndPotentials, Outputs::LevelsOnly}) {
                    EXPECT_TRUE(SamePicture(expected, FastPicture(renderer, view.pipeline, bandRows, outputs),
                                            view.pipeline.plane.width, outputs))
                        << view.name << " on " << target.name << " with " << threads << " threads"
                        << (outputs == Outputs::LevelsOnly ? ", levels only" : "");
                }
            }
        }
    }
}

TEST(SimdKernel, EqualsScalarOnTableOfViews)
{
    const double deepLeft = -0.743643887037158704752191506114774;
    const double deepBottom = 0.131825904205311970493132056385139;
    const std::vector<View> views = {
        MakeView("mandelbrot defaults", 61, 53),
        MakeView("mandelbrot limit 32767", 24, 20, [](ParameterSet& p) { p.m_maxIter = 32767; }),
        MakeView("julia -0.8+0.156i", 48, 40,
                 [](ParameterSet& p) {
                     SetSources(p, "r", "i", "-0.8", "0.156");
                     SetPlane(p, -1.6, 1.6, -1.0, 1.0);
                     p.m_maxIter = 1000;
                 }),
        MakeView("real start, imaginary constant", 40, 37, [](ParameterSet& p) { SetSources(p, "r", "0", "0", "i"); }),
        MakeView("fixed and pixel sources mixed", 37, 41,
                 [](ParameterSet& p) {
                     SetSources(p, "0.25", "I", "R", "-0.4");
                     p.m_maxIter = 300;
                 }),
        MakeView("deep zoom", 32, 24,
                 [&](ParameterSet& p) {
                     SetPlane(p, deepLeft, deepLeft + 4e-12, deepBottom, deepBottom + 3e-12);
                     p.m_maxIter = 3000;
                 }),
        // Long orbits on both sides of the boundary, shaded with the bounds
        // on the potential close to their edges.
        MakeView("boundary zoom, intensity 1e15", 40, 32,
                 [](ParameterSet& p) {
                     SetPlane(p, -0.744143887037151, -0.743143887037151, 0.131325904205330, 0.132325904205330);
                     p.m_maxIter = 32767;
                     p.m_intensity = 1e15;
                 }),
        // Pixels still running where their level settles, some of them
        // leaving just after with the largest m the radius allows.
        MakeView("boundary zoom, radius 1e9, limit 32767", 40, 32,
                 [](ParameterSet& p) {
                     SetPlane(p, -0.744143887037151, -0.743143887037151, 0.131325904205330, 0.132325904205330);
                     p.m_radius = 1e9;
                     p.m_maxIter = 32767;
                     p.m_intensity = 1e15;
                 }),
        MakeView("radius 2", 64, 64,
                 [](ParameterSet& p) {
                     p.m_radius = 2.0;
                     p.m_maxIter = 200;
                 }),
        MakeView("radius 1e9", 33, 33, [](ParameterSet& p) { p.m_radius = 1e9; }),
        MakeView("limit 4", 45, 45, [](ParameterSet& p) { p.m_maxIter = 4; }),
        MakeView("limit 5", 45, 45, [](ParameterSet& p) { p.m_maxIter = 5; }),
        MakeView("overflowing Cr = 1e200", 20, 20, [](ParameterSet& p) { SetSources(p, "0", "0", "1e200", "i"); }),
        MakeView("start so large its square overflows", 20, 20,
                 [](ParameterSet& p) { SetSources(p, "1e200", "1e200", "r", "i"); }),
        MakeView("infinite fixed sources", 20, 20, [](ParameterSet& p) { SetSources(p, "r", "-1e999", "1e999", "i"); }),
        MakeView("plane of huge numbers", 30, 30, [](ParameterSet& p) { SetPlane(p, -1e300, 1e300, -1e300, 1e300); }),
        MakeView("plane of tiny numbers", 30, 30,
                 [](ParameterSet& p) {
                     SetPlane(p, -3e-310, 3e-310, -2e-310, 2e-310);
                     p.m_maxIter = 50;
                 }),
        // 2 * zr * zi falls among the subnormals, where (2 * zr) * zi and
        // 2 * (zr * zi) round apart; c = -2 then doubles the gap every step.
        MakeView("subnormal products", 24, 2,
                 [](ParameterSet& p) {
                     SetSources(p, "1e-160", "r", "-2", "0");
                     SetPlane(p, 1e-160, 3e-160, 0.0, 1.0);
                     p.m_maxIter = 2000;
                 }),
        MakeView("plane of one point", 17, 9, [](ParameterSet& p) { SetPlane(p, -0.75, -0.75, 0.1, 0.1); }),
        MakeView("negative intensity", 40, 40, [](ParameterSet& p) { p.m_intensity = -3.5; }),
        // Orbits of every length up to 1000, so exponents -P intensity of
        // every size from 2^-61 to 2^-40 on both sides of 2^-54, whose levels
        // the vector shading takes from the size and sign alone.
        MakeView("Julia set, exponents below 2^-40", 64, 64,
                 [](ParameterSet& p) {
                     SetSources(p, "r", "i", "-0.8", "0.156");
                     p.m_maxIter = 1000;
                 }),
        MakeView("Julia set, exponents below 2^-40, negative intensity", 64, 64,
                 [](ParameterSet& p) {
                     SetSources(p, "r", "i", "-0.8", "0.156");
                     p.m_maxIter = 1000;
                     p.m_intensity = -200.0;
                 }),
        MakeView("zero intensity", 40, 40, [](ParameterSet& p) { p.m_intensity = 0.0; }),
        MakeView("largest limit, all escaping", 40, 30,
                 [](ParameterSet& p) {
                     SetPlane(p, 3.0, 5.0, -1.0, 1.0);
                     p.m_maxIter = LargestLimit;
                 }),
        WithPipeline(MakeView("NaN fixed source", 20, 20),
                     [](PixelPipeline& pipeline) {
                         pipeline.sources[SourceZi] = {SourceKind::Fixed, NaN};
                     }),
        WithPipeline(MakeView("NaN radius", 20, 20), [](PixelPipeline& pipeline) { pipeline.radius = NaN; }),
        WithPipeline(MakeView("zero radius", 20, 20), [](PixelPipeline& pipeline) { pipeline.radius = 0.0; }),
        WithPipeline(MakeView("infinite radius", 20, 20),
                     [](PixelPipeline& pipeline) {
                         pipeline.radius = 1e200;
                         pipeline.maxIter = 60;
                     }),
        WithPipeline(MakeView("limit 2", 20, 20), [](PixelPipeline& pipeline) { pipeline.maxIter = 2; }),
        WithPipeline(MakeView("limit 1", 20, 20), [](PixelPipeline& pipeline) { pipeline.maxIter = 1; }),
        WithPipeline(MakeView("smallest limit", 20, 20),
                     [](PixelPipeline& pipeline) { pipeline.maxIter = SmallestLimit; }),
    };
    ExpectFastEqualsScalar(views);
}

TEST(SimdKernel, EqualsScalarOnCanvasesNarrowerThanVectorsAndOneRowBands)
{
    std::vector<View> views;
    for (int width = 1; width <= 9; ++width) {
        for (int height = 1; height <= 3; ++height) {
            // Part of the window is inside the set, so quick and slow pixels share vectors.
            views.push_back(
                MakeView(std::to_string(width) + "x" + std::to_string(height), width, height, [](ParameterSet& p) {
                    SetPlane(p, -1.9, 0.6, -1.2, 1.2);
                    p.m_maxIter = 500;
                }));
        }
    }
    ExpectFastEqualsScalar(views, 32);
    ExpectFastEqualsScalar(views, 1);
}

// Views of any slice, plane, radius, limit and intensity, drawn at random.
class RandomViews {
public:
    explicit RandomViews(std::uint64_t seed) : m_random(seed) {}

    // Limits from 4 to highestLimit; intensities of magnitude 10^lowest to
    // 10^highest, one in six negative.
    std::vector<View> Make(int count, double highestLimit, double lowestIntensityExponent,
                           double highestIntensityExponent)
    {
        std::vector<View> views;
        for (int i = 0; i < count; ++i) {
            const int width = Integer(1, 48);
            const int height = Integer(1, 40);
            PixelPipeline pipeline;
            for (Source& source : pipeline.sources)
                source = AnySource();
            const double span = std::pow(10.0, Uniform(-14.0, 1.0));
            ParameterSet plane;
            SetPlane(plane, Uniform(-2.0, 2.0), 0.0, Uniform(-2.0, 2.0), 0.0);
            plane.m_right = plane.m_left + span;
            plane.m_top = plane.m_bottom + span * Uniform(0.5, 2.0);
            pipeline.plane = MakePlaneMapping(plane, width, height);
            pipeline.radius = Integer(0, 4) == 0 ? 2.0 : std::pow(10.0, Uniform(std::log10(2.0), 9.0));
            pipeline.maxIter =
                static_cast<std::int32_t>(std::pow(10.0, Uniform(std::log10(4.0), std::log10(highestLimit))));
            pipeline.intensity = std::pow(10.0, Uniform(lowestIntensityExponent, highestIntensityExponent)) *
                                 (Integer(0, 5) == 0 ? -1.0 : 1.0);
            views.push_back({"random view " + std::to_string(i), pipeline});
        }
        return views;
    }

private:
    double Uniform(double low, double high) { return std::uniform_real_distribution(low, high)(m_random); }
    int Integer(int low, int high) { return std::uniform_int_distribution(low, high)(m_random); }

    // Mostly numbers of the usual size, sometimes of any size and either sign.
    double AnyNumber()
    {
        if (Integer(0, 3) != 0)
            return Uniform(-2.5, 2.5);
        const double magnitude = std::pow(10.0, Uniform(-320.0, 300.0));
        return Integer(0, 1) != 0 ? magnitude : -magnitude;
    }

    Source AnySource()
    {
        switch (Integer(0, 2)) {
        case 0: return {SourceKind::Real, 0.0};
        case 1: return {SourceKind::Imag, 0.0};
        default: return {SourceKind::Fixed, AnyNumber()};
        }
    }

    std::mt19937_64 m_random;
};

TEST(SimdKernel, EqualsScalarOnRandomViews)
{
    ExpectFastEqualsScalar(RandomViews(20240611).Make(60, 700.0, -2.0, 4.0));
}

// The render pass asks for levels alone, and those the kernel shades with
// approximate vector functions wherever that cannot change a level. Many
// views, intensities up to the largest doubles (so that potentials of every
// size meet the exponential in its whole range) and limits past the
// counters where the divisor stops being exact.
TEST(SimdKernel, ShadesLevelsAloneLikeScalarOnManyRandomViews)
{
    const auto targets = SupportedSimdTargets();
    for (const View& view : RandomViews(77031).Make(400, 1500.0, -3.0, 308.0)) {
        const Picture expected = ScalarPicture(view.pipeline);
        for (const SimdTarget& target : targets) {
            ParallelBandRenderer renderer(1, target);
            EXPECT_TRUE(SamePicture(expected, FastPicture(renderer, view.pipeline, 32, Outputs::LevelsOnly),
                                    view.pipeline.plane.width, Outputs::LevelsOnly))
                << view.name << " on " << target.name << ", intensity " << view.pipeline.intensity << ", limit "
                << view.pipeline.maxIter;
        }
    }
}

// Pixels inside the set end at the limit, so the limit is their counter: the
// last counters of the vector shading, the one whose divisor is the finite
// stand-in for 2^1024, and those where it is infinite, with intensities so
// large that such potentials still shade away from white.
TEST(SimdKernel, ShadesCountersAroundTheLastFiniteDivisorLikeScalar)
{
    std::vector<View> views;
    for (const std::uint32_t limit : {999u, 1000u, 1001u, 1023u, 1024u, 1025u, 1026u}) {
        for (const double intensity : {1e300, 3e303, -2e301, 1.7976931348623157e308}) {
            const std::string name = "limit " + std::to_string(limit) + ", intensity " + std::to_string(intensity);
            views.push_back(MakeView("near 0, " + name, 24, 24, [&](ParameterSet& p) {
                SetPlane(p, -0.1, 0.1, -0.1, 0.1);
                p.m_maxIter = limit;
                p.m_intensity = intensity;
            }));
            views.push_back(MakeView("period 2 and beyond, " + name, 24, 8, [&](ParameterSet& p) {
                SetPlane(p, -2.0, -0.7, -0.05, 0.05);
                p.m_maxIter = limit;
                p.m_intensity = intensity;
            }));
        }
    }
    ExpectFastEqualsScalar(views);
}

// Orbits that come back to a state bit for bit are cut short; the pictures
// must not change. Views inside the set, across its boundary and on Julia and
// mixed slices, each a case of its own (the slow ones take seconds under the
// sanitizers), at limits around the steps where the kernel looks for repeats.
struct CycleCase {
    const char* name;
    std::function<void(ParameterSet&)> edit;
};

class SimdKernelWhereOrbitsCycle : public testing::TestWithParam<CycleCase> {};

TEST_P(SimdKernelWhereOrbitsCycle, EqualsScalar)
{
    std::vector<View> views;
    for (const std::uint32_t limit : {4u, 5u, 127u, 129u, 130u, 257u, 300u, 1000u, 1025u, 4097u, 32767u}) {
        views.push_back(
            MakeView(std::string(GetParam().name) + ", limit " + std::to_string(limit), 19, 17, [&](ParameterSet& p) {
                GetParam().edit(p);
                p.m_maxIter = limit;
            }));
    }
    ExpectFastEqualsScalar(views);
}

INSTANTIATE_TEST_SUITE_P(
    Views, SimdKernelWhereOrbitsCycle,
    testing::Values(CycleCase{"AroundZero", [](ParameterSet& p) { SetPlane(p, -0.1, 0.1, -0.1, 0.1); }},
                    CycleCase{"PeriodTwoDisc", [](ParameterSet& p) { SetPlane(p, -1.1, -0.9, -0.1, 0.1); }},
                    CycleCase{"SeahorseValley", [](ParameterSet& p) { SetPlane(p, -0.8, -0.7, 0.05, 0.15); }},
                    CycleCase{"PeriodThreeBulb", [](ParameterSet& p) { SetPlane(p, -0.2, 0.0, 0.65, 0.85); }},
                    CycleCase{"RealAxisNearMinusTwo", [](ParameterSet& p) { SetPlane(p, -2.0, -1.9, 0.0, 0.0); }},
                    // Periods 5 to 32, and longer ones near the cusp: skipped in the
                    // vectors rather than looked for lane by lane.
                    CycleCase{"PeriodsFiveToThirtyTwo", [](ParameterSet& p) { SetPlane(p, -0.52, -0.48, 0.54, 0.58); }},
                    CycleCase{"LongPeriodsNearTheCusp", [](ParameterSet& p) { SetPlane(p, 0.35, 0.4, 0.1, 0.15); }},
                    // Most pixels leave within a few steps and the rest settle on a
                    // period of 5, so groups hand on their last pixels early, between
                    // two of their looks.
                    CycleCase{"JuliaSettlingOnPeriodFive",
                              [](ParameterSet& p) {
                                  SetSources(p, "r", "i", "-0.5", "0.56");
                                  SetPlane(p, -1.5, 1.5, -1.5, 1.5);
                              }},
                    CycleCase{"DefaultView", [](ParameterSet&) {}},
                    // Orbits that settle ever more slowly towards the edges of the main
                    // cardioid and of the 2-cycle disc, caught in traps where those can
                    // be proven, run out where not; in radius 2, which leaves the traps
                    // around the 2-cycle the least room. So high an intensity settles no
                    // level early, and every orbit runs to the limit or its trap.
                    CycleCase{"CardioidEdgeAtTheCusp",
                              [](ParameterSet& p) {
                                  SetPlane(p, 0.24, 0.26, -0.01, 0.01);
                                  p.m_intensity = 1e300;
                              }},
                    CycleCase{"WhereCardioidMeetsTheTwoCycleDisc",
                              [](ParameterSet& p) {
                                  SetPlane(p, -0.76, -0.74, -0.01, 0.01);
                                  p.m_intensity = 1e300;
                              }},
                    CycleCase{"TwoCycleDiscEdgeInRadiusTwo",
                              [](ParameterSet& p) {
                                  SetPlane(p, -1.26, -1.24, -0.01, 0.01);
                                  p.m_radius = 2.0;
                                  p.m_intensity = 1e300;
                              }},
                    CycleCase{"PeriodThreeBulbEdge",
                              [](ParameterSet& p) {
                                  SetPlane(p, -0.2, 0.0, 0.6, 0.7);
                                  p.m_intensity = 1e30;
                              }},
                    CycleCase{"JuliaRabbit",
                              [](ParameterSet& p) {
                                  SetSources(p, "r", "i", "-0.12", "0.75");
                                  SetPlane(p, -1.5, 1.5, -1.5, 1.5);
                              }},
                    CycleCase{"JuliaBasilica",
                              [](ParameterSet& p) {
                                  SetSources(p, "r", "i", "-1", "0");
                                  SetPlane(p, -1.5, 1.5, -1.5, 1.5);
                              }},
                    CycleCase{"RealStartImaginaryConstant", [](ParameterSet& p) { SetSources(p, "r", "0", "0", "i"); }},
                    CycleCase{"FixedAndPixelSourcesMixed",
                              [](ParameterSet& p) { SetSources(p, "0.25", "I", "R", "-0.4"); }}),
    [](const auto& info) { return std::string(info.param.name); });

// A one-pixel canvas sits exactly on (Left, Bottom), so c is known exactly.
TEST(SimdKernel, CountsTheIterationsTheScalarLoopPerforms)
{
    struct Case {
        const char* name;
        double cr;
        double ci;
        std::int32_t maxIter;
        std::int32_t iterations;
    };
    const Case cases[] = {
        {"c = 0 uses up the limit", 0.0, 0.0, 96, 95},
        {"c = -2 stays at 2", -2.0, 0.0, 96, 95},
        {"c = 2 + 2i escapes in the 4th", 2.0, 2.0, 96, 4},
        {"c = 1 + 1i escapes in the 5th", 1.0, 1.0, 96, 5},
        {"c = 0.5 + 0.5i escapes in the 8th", 0.5, 0.5, 96, 8},
        {"limit 4 stops after 3", 0.0, 0.5, 4, 3},
        {"c = 1e200 leaves after 1", 1e200, 0.0, 96, 1},
        {"limit 2 still iterates once", 0.0, 0.0, 2, 1},
        {"limit 0 still iterates once", 0.0, 0.0, 0, 1},
        {"largest limit with an escaping point", 0.5, 0.5, LargestLimit, 8},
    };
    for (const Case& c : cases) {
        ParameterSet parameters;
        SetPlane(parameters, c.cr, c.cr + 1.0, c.ci, c.ci + 1.0);
        PixelPipeline pipeline = Pipeline(parameters, 1, 1);
        pipeline.maxIter = c.maxIter;
        for (const SimdTarget& target : SupportedSimdTargets()) {
            ParallelBandRenderer renderer(1, target);
            std::uint8_t level = 0;
            std::int32_t iterations = -1;
            renderer.RenderBand(pipeline, 0, 1, BandOutputs{std::span(&level, 1), std::span(&iterations, 1), {}});
            EXPECT_EQ(iterations, c.iterations) << c.name << " on " << target.name;
        }
    }
}

TEST(SimdKernel, OffersTheWidestInstructionSetOfThisProcessorFirst)
{
    const auto targets = SupportedSimdTargets();
    ASSERT_FALSE(targets.empty());
    for (std::size_t i = 1; i < targets.size(); ++i)
        EXPECT_GE(targets[i - 1].lanes, targets[i].lanes);

    // Our look at the processor agrees with Highway's own on every target the
    // kernel is compiled for, so the widest it offers is the widest there is.
    EXPECT_EQ(ProcessorTargets() & HWY_TARGETS, hwy::SupportedTargets() & HWY_TARGETS);
    int widest = 1;
    if (hwy::SupportedTargets() & HWY_SSSE3)
        widest = 2;
    if (hwy::SupportedTargets() & HWY_AVX2)
        widest = 4;
    if (hwy::SupportedTargets() & HWY_AVX3)
        widest = 8;
    EXPECT_EQ(BestSimdTarget().lanes, widest);
    EXPECT_EQ(BestSimdTarget().name, targets.front().name);

    auto* fast = dynamic_cast<ParallelBandRenderer*>(&DefaultBandRenderer());
    ASSERT_NE(fast, nullptr);
    EXPECT_EQ(fast->Target().name, targets.front().name);
    EXPECT_EQ(fast->ThreadCount(), UsableProcessorCount());
}

// A stream hands every band on once, whole, in order and one at a time,
// whichever thread is free; it stops at a hand-on that fails or throws.
TEST(ParallelBandRenderer, StreamsWholeBandsInOrderAndStopsAtAFailedHandOn)
{
    // Five bands of 32 rows and a short one.
    const View view = MakeView("mandelbrot defaults", 203, 182);
    const Picture expected = ScalarPicture(view.pipeline);
    constexpr int BandRowCount = 32;
    constexpr int BandCount = 6;
    const std::size_t bandBytes = 203 * BandRowCount;

    struct Case {
        int threads;
        std::size_t buffers;
        int failAt;  // the band whose hand-on fails; -1: none
        bool throws; // it throws rather than returning false
    };
    for (const Case& c : std::vector<Case>{{1, 2, -1, false},
                                           {2, 2, -1, false},
                                           {2, 3, -1, false},
                                           {3, 3, -1, false},
                                           {2, 3, 2, false},
                                           {3, 2, 0, false},
                                           {2, 3, 4, true},
                                           {3, 3, 5, true}}) {
        SCOPED_TRACE(testing::Message() << c.threads << " threads, " << c.buffers << " buffers, failing at " << c.failAt
                                        << (c.throws ? " by throwing" : ""));
        ParallelBandRenderer renderer(c.threads);
        std::vector<std::vector<std::uint8_t>> storage(c.buffers, std::vector<std::uint8_t>(bandBytes, 0xA5));
        std::vector<std::span<std::uint8_t>> buffers(storage.begin(), storage.end());
        std::vector<int> handedOn;
        std::atomic<int> inHandOn{0};
        bool overlapped = false;
        const auto handOn = [&](const Band& band, std::span<const std::uint8_t> levels) {
            overlapped = overlapped || inHandOn.fetch_add(1) != 0;
            handedOn.push_back(band.index);
            EXPECT_EQ(band.firstRow, band.index * BandRowCount);
            EXPECT_EQ(band.rowCount, std::min(BandRowCount, 182 - band.firstRow));
            const auto begin = expected.levels.begin() + static_cast<std::ptrdiff_t>(band.firstRow) * 203;
            EXPECT_TRUE(std::equal(levels.begin(), levels.end(), begin, begin + band.rowCount * 203))
                << "band " << band.index;
            --inHandOn;
            if (band.index == c.failAt && c.throws)
                throw std::runtime_error("write failed");
            return band.index != c.failAt;
        };
        const int lastBand = c.failAt >= 0 ? c.failAt : BandCount - 1;
        std::vector<int> inOrder(static_cast<std::size_t>(lastBand + 1));
        std::iota(inOrder.begin(), inOrder.end(), 0);
        if (c.throws) {
            EXPECT_THROW(renderer.StreamBands(view.pipeline, BandRowCount, buffers, handOn), std::runtime_error);
        } else {
            EXPECT_EQ(renderer.StreamBands(view.pipeline, BandRowCount, buffers, handOn), c.failAt < 0);
        }
        EXPECT_EQ(handedOn, inOrder);
        EXPECT_FALSE(overlapped);
    }
}

TEST(PixelQueue, HandsOutEveryPixelOnceInRuns)
{
    struct Case {
        PixelIndex pixels;
        PixelIndex runLength;
        PixelIndex firstRunLength; // 0, or beyond runLength: a whole run
        PixelIndex firstEnd;
    };
    for (const Case c : {Case{0, 4, 0, 0}, Case{1, 64, 0, 1}, Case{10, 3, 0, 3}, Case{12, 3, 0, 3}, Case{7, 0, 0, 1},
                         Case{100, 16, 5, 5}, Case{100, 16, 16, 16}, Case{100, 16, 17, 16}, Case{3, 16, 5, 3}}) {
        PixelQueue queue(c.pixels, c.runLength, c.firstRunLength);
        PixelIndex expectedBegin = 0;
        for (PixelQueue::Run run = queue.Take(); run.begin != run.end; run = queue.Take()) {
            EXPECT_EQ(run.begin, expectedBegin);
            EXPECT_LE(run.end - run.begin, std::max<PixelIndex>(c.runLength, 1));
            if (run.begin == 0) {
                EXPECT_EQ(run.end, c.firstEnd);
            }
            expectedBegin = run.end;
        }
        EXPECT_EQ(expectedBegin, c.pixels) << c.pixels << " pixels in runs of " << c.runLength;
    }
}

// A band of 32 rows wider than 67,108,863 pixels holds more pixels than an
// int counts; the queue is only arithmetic, so it can hand such a band out
// without the picture existing.
TEST(PixelQueue, HandsOutBandsBeyondTheIntRange)
{
    const PixelIndex pixels = BandPixelCount(67'108'864, 32);
    EXPECT_EQ(pixels, PixelIndex{1} << 31);
    EXPECT_EQ(BandPixelCount(std::numeric_limits<int>::max(), std::numeric_limits<int>::max()),
              PixelIndex{std::numeric_limits<int>::max()} * std::numeric_limits<int>::max());
    constexpr PixelIndex RunLength = 1 << 16;
    PixelQueue queue(pixels, RunLength, 40);
    PixelIndex expectedBegin = 0;
    for (PixelQueue::Run run = queue.Take(); run.begin != run.end; run = queue.Take()) {
        ASSERT_EQ(run.begin, expectedBegin);
        // After the first run, every run starts a whole number of runs past it.
        if (run.begin > 0) {
            ASSERT_EQ((run.begin - 40) % RunLength, 0);
        }
        expectedBegin = run.end;
    }
    EXPECT_EQ(expectedBegin, pixels);
}

TEST(PixelQueue, SharesPixelsBetweenThreadsWithoutOverlap)
{
    constexpr int Pixels = 100000;
    PixelQueue queue(Pixels, 7);
    std::vector<int> takenBy(Pixels, 0);
    const auto take = [&](int taker) {
        for (PixelQueue::Run run = queue.Take(); run.begin != run.end; run = queue.Take()) {
            for (int i = run.begin; i < run.end; ++i)
                takenBy[static_cast<std::size_t>(i)] += taker;
        }
    };
    std::thread other(take, 1);
    take(2);
    other.join();
    EXPECT_EQ(std::count(takenBy.begin(), takenBy.end(), 0), 0);
    EXPECT_EQ(std::count(takenBy.begin(), takenBy.end(), 3), 0);
}

} // namespace
} // namespace potential
