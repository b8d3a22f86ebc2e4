#include "core/intensity_choice.h"

#include "core/level_histogram.h"
#include "core/potential_kernel.h"
#include "core/shading.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace potential {
namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Infinity = std::numeric_limits<double>::infinity();

struct OrbitCase {
    const char* name;
    double zr, zi, cr, ci;
};

class PotentialSkippingCyclesTest : public testing::TestWithParam<OrbitCase> {};

// Bit for bit the plain loop's result, for orbits that settle on a cycle,
// escape, or do neither, at limits on both sides of the last finite divisor.
TEST_P(PotentialSkippingCyclesTest, EqualsThePlainLoop)
{
    const OrbitCase& orbit = GetParam();
    for (const std::int32_t maxIter : {2, 4, 5, 96, 1023, 1024, 1025, 4099, 32767}) {
        for (const double radius : {2.0, 1000.0}) {
            const double plain = ComputePotential(orbit.zr, orbit.zi, orbit.cr, orbit.ci, radius, maxIter);
            const double skipping = PotentialSkippingCycles(orbit.zr, orbit.zi, orbit.cr, orbit.ci, radius, maxIter);
            // The bits are compared because == would take 0.0 and -0.0 for equal and would fail on
            // two identical NaNs.
            EXPECT_EQ(std::bit_cast<std::uint64_t>(plain), std::bit_cast<std::uint64_t>(skipping))
                << "limit " << maxIter << " radius " << radius << ": " << plain << " against " << skipping;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Orbits, PotentialSkippingCyclesTest,
    testing::Values(OrbitCase{"FixedPointAtZero", 0, 0, 0, 0}, OrbitCase{"MainCardioid", 0, 0, 0.1, 0.05},
                    OrbitCase{"PeriodTwoBulb", 0, 0, -1.0, 0.01}, OrbitCase{"PeriodThreeBulb", 0, 0, -0.12, 0.75},
                    OrbitCase{"SlowNearTheCusp", 0, 0, 0.2499, 0}, OrbitCase{"TipOfTheSet", 0, 0, 0, 1},
                    OrbitCase{"Escapes", 0, 0, 0.3, 0.6}, OrbitCase{"EscapesAtOnce", 0, 0, 5, 5},
                    OrbitCase{"JuliaInside", 0.1, -0.2, -0.8, 0.156},
                    OrbitCase{"NegativeZeroStart", -0.0, -0.0, -0.0, 0.0}, OrbitCase{"NotANumber", NaN, 0, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

struct SampleCase {
    const char* name;
    int width;
    int height;
    int columns; // sampled columns and rows
    int rows;
};

class SamplePotentialsTest : public testing::TestWithParam<SampleCase> {};

TEST_P(SamplePotentialsTest, TakesEveryStepthPixelAtItsOwnPlanePoint)
{
    const SampleCase& sample = GetParam();
    ParameterSet parameters;
    const PixelPipeline pipeline = MakePixelPipeline(parameters, sample.width, sample.height);
    const std::vector<double> potentials = SamplePotentials(pipeline);
    // This has to be an ASSERT: the indexing below relies on the count, and an EXPECT would go on
    // and read past the end.
    ASSERT_EQ(potentials.size(), static_cast<std::size_t>(sample.columns) * static_cast<std::size_t>(sample.rows));

    // The last sample of the first row and the first of the last row, each
    // the potential of the very pixel the picture computes there.
    const int stepX = (sample.width + 63) / 64;
    const int stepY = (sample.height + 63) / 64;
    // Samples start half a step in, so a step of 1 starts at pixel 0 and a step of 2 at pixel 1.
    const int lastX = stepX / 2 + (sample.columns - 1) * stepX;
    const int lastY = stepY / 2 + (sample.rows - 1) * stepY;
    EXPECT_LT(lastX, sample.width);
    EXPECT_LT(lastY, sample.height);
    // The potentials are stored row by row. These two opposite corners differ in both column and
    // row, so swapped axes or a wrong row length would show.
    EXPECT_EQ(potentials[static_cast<std::size_t>(sample.columns) - 1],
              pipeline.PotentialAt(pipeline.plane.RealAt(lastX), pipeline.plane.ImagAt(stepY / 2)));
    EXPECT_EQ(potentials[(static_cast<std::size_t>(sample.rows) - 1) * static_cast<std::size_t>(sample.columns)],
              pipeline.PotentialAt(pipeline.plane.RealAt(stepX / 2), pipeline.plane.ImagAt(lastY)));
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, SamplePotentialsTest,
    testing::Values(SampleCase{"OnePixel", 1, 1, 1, 1}, SampleCase{"SmallerThanTheGrid", 10, 7, 10, 7},
                    SampleCase{"ExactlyTheGrid", 64, 64, 64, 64}, SampleCase{"OnePastTheGridHalvesIt", 65, 129, 32, 43},
                    SampleCase{"WideAndFlat", 1000, 3, 62, 3}, SampleCase{"Tall", 2, 100000, 2, 64}),
    [](const auto& info) { return std::string(info.param.name); });

struct ChoiceCase {
    const char* name;
    std::vector<double> potentials;
    std::optional<double> intensity;
};

class IntensityForPotentialsTest : public testing::TestWithParam<ChoiceCase> {};

TEST_P(IntensityForPotentialsTest, PutsTheMedianOfThePositiveOnesAtMidGrey)
{
    const ChoiceCase& choice = GetParam();
    // The comparison is exact, so the rounded intensity must be the very double its literal reads
    // as. An empty optional means that no potential was both positive and finite.
    EXPECT_EQ(IntensityForPotentials(choice.potentials), choice.intensity);
}

// In the even case the sorted middle pair is 0.002 and 0.003; the upper one would give 231 instead
// of 347. The last two rows reach the cap in different ways: ln 2 / 4.9e-324 is already infinite,
// while 1.797e308 is finite but becomes 1.80e308 at three digits, above the largest double.
INSTANTIATE_TEST_SUITE_P(
    Potentials, IntensityForPotentialsTest,
    testing::Values(ChoiceCase{"NoneAtAll", {}, std::nullopt},
                    ChoiceCase{"NoneEscaped", {0.0, -0.5, -0.0, NaN, Infinity, -Infinity}, std::nullopt},
                    // ln 2 / 0.002 = 346.57...
                    ChoiceCase{"OddCount", {0.003, 0.001, 0.002}, 347.0},
                    // The lower of the two middle ones.
                    ChoiceCase{"EvenCountTakesTheLowerMiddle", {0.004, 0.001, 0.002, 0.003}, 347.0},
                    ChoiceCase{"ZerosAndInfinitiesLeftOut", {0.0, 0.0, 0.0, 0.002, Infinity, NaN, -1.0}, 347.0},
                    // ln 2 / 5.6e-12 = 1.2377...e11
                    ChoiceCase{"ThreeSignificantDigits", {5.6e-12}, 1.24e11},
                    // ln 2 / 1e-300 = 6.93...e299
                    ChoiceCase{"DeepZoom", {1e-300}, 6.93e299},
                    ChoiceCase{"QuotientOverflows", {4.9e-324}, LargestChosenIntensity},
                    ChoiceCase{"RoundsAboveTheLargestDouble", {std::numbers::ln2 / 1.797e308}, LargestChosenIntensity}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IntensityForPotentials, TheMedianPotentialShadesMidGrey)
{
    for (const double median : {3.7e-3, 2.2e-9, 6.1e-31, 1.3e-200}) {
        // Half and double the median surround it, so it is the middle of the three.
        const double intensity = *IntensityForPotentials(std::vector<double>{median / 2, median, median * 2});
        // The shade is 255 exp(-potential x intensity), which is 127.5 when the product is ln 2.
        // Three digits move the intensity by at most 0.5 %, and so the shade by less than half a
        // level; the bounds below leave one level on either side of 127.
        const int level = ShadeGray(median, intensity);
        EXPECT_GE(level, 126) << median;
        EXPECT_LE(level, 128) << median;
    }
}

// 1.125 is exact in binary, so it is a true tie and goes to the even 1.12. 9.996e-5 carries
// through all its digits into the next power of ten.
TEST(RoundToSignificantDigits, RoundsTheDecimalTextHalfToEven)
{
    EXPECT_EQ(RoundToSignificantDigits(123456.0, 3), 123000.0);
    EXPECT_EQ(RoundToSignificantDigits(0.0098765, 3), 0.00988);
    EXPECT_EQ(RoundToSignificantDigits(1.125, 3), 1.12);
    EXPECT_EQ(RoundToSignificantDigits(9.996e-5, 3), 1e-4);
}

// A zoom into the tip c = i of the set, from the whole set to a width of
// 1e-7, the frames of the documented zoom: with the chosen intensity no
// single level holds more than 55 % of the pixels whose potential is
// positive, where the built-in intensity leaves the deepest one white.
TEST(ChooseIntensity, EveryViewOfAZoomShowsStructure)
{
    constexpr int Views = 10;
    constexpr int Side = 96;
    for (int view = 0; view < Views; ++view) {
        // The widths form a geometric series: view 0 is 4.2 wide, view 9 is 1e-7, and each is
        // about a seventh of the one before. Views - 1.0 keeps the division in floating point.
        const double width = 4.2 * std::pow(1e-7 / 4.2, view / (Views - 1.0));
        ParameterSet parameters;
        parameters.m_left = -width / 2;
        parameters.m_right = width / 2;
        parameters.m_bottom = 1.0 - width / 2;
        parameters.m_top = 1.0 + width / 2;
        PixelPipeline pipeline = MakePixelPipeline(parameters, Side, Side);
        const std::optional<double> chosen = ChooseIntensity(pipeline);
        ASSERT_TRUE(chosen) << "view " << view;
        pipeline.intensity = *chosen;

        LevelHistogram positive{};
        LevelHistogram builtIn{};
        for (int y = 0; y < Side; ++y) {
            for (int x = 0; x < Side; ++x) {
                const double potential = pipeline.PotentialAt(pipeline.plane.RealAt(x), pipeline.plane.ImagAt(y));
                // Pixels with potential 0 shade to 255 at any finite intensity, so counting them
                // would hide what the chosen one does. The built-in histogram takes every pixel,
                // because it is judged as a whole picture.
                if (potential > 0.0)
                    ++positive[ShadeGray(potential, *chosen)];
                ++builtIn[ShadeGray(potential, parameters.m_intensity)];
            }
        }
        const CommonLevel common = MostCommonLevel(positive);
        EXPECT_GT(common.total, 0u) << "view " << view;
        EXPECT_LE(common.pixels * 100, common.total * 55) << "view " << view << " level " << int{common.level};
        // A picture with fewer than LeastJudgedPixels pixels is not judged, so Side must stay
        // large enough for this to hold.
        if (view == Views - 1) {
            EXPECT_TRUE(IsNearlyUniform(MostCommonLevel(builtIn)));
        }
    }
}

struct ViewCase {
    const char* name;
    double centreReal, centreImag, width;
    std::uint32_t maxIter;
};

class ChooseIntensityTest : public testing::TestWithParam<ViewCase> {};

// The choice stops its sample's orbits early; it must come to the number the
// full sample gives, at limits on both sides of the last finite divisor and
// on views where many orbits outlast it, inside the set or escaping late.
TEST_P(ChooseIntensityTest, EqualsTheChoiceOfTheFullSample)
{
    const ViewCase& view = GetParam();
    ParameterSet parameters;
    parameters.m_left = view.centreReal - view.width / 2;
    parameters.m_right = view.centreReal + view.width / 2;
    parameters.m_bottom = view.centreImag - view.width / 2;
    parameters.m_top = view.centreImag + view.width / 2;
    parameters.m_maxIter = view.maxIter;
    const PixelPipeline pipeline = MakePixelPipeline(parameters, 256, 256);
    const std::optional<double> full = IntensityForPotentials(SamplePotentials(pipeline));
    ASSERT_TRUE(full);
    EXPECT_EQ(ChooseIntensity(pipeline), full);
    // A tile of a larger picture: the sample is laid over the whole one.
    const PictureWindow tile{512, 512, 256, 0, 256, 256};
    const std::optional<double> wholeFull =
        IntensityForPotentials(SamplePotentials(MakePixelPipeline(parameters, tile), 512, 512));
    ASSERT_TRUE(wholeFull);
    EXPECT_EQ(ChooseIntensity(parameters, tile), wholeFull);
}

INSTANTIATE_TEST_SUITE_P(
    Views, ChooseIntensityTest,
    testing::Values(ViewCase{"WholeSetAtTheLargestLimit", -0.75, 0, 3, 32767},
                    ViewCase{"WholeSetBelowTheLastDivisor", -0.75, 0, 3, 1000},
                    ViewCase{"WholeSetAtTheLastDivisor", -0.75, 0, 3, 1024},
                    ViewCase{"WholeSetOnePastIt", -0.75, 0, 3, 1025},
                    ViewCase{"SeahorseValleyAtTheLargestLimit", -0.7436438870, 0.1318259042, 2e-6, 32767},
                    ViewCase{"SeahorseValleyAtAThousand", -0.7436438870, 0.1318259042, 2e-6, 1000}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LevelHistogram, FindsTheCommonLevelAndWhetherItIsNearlyAll)
{
    LevelHistogram histogram{};
    // 9900 of 10000 is exactly 99 %, which still counts as nearly uniform.
    CountLevels(std::vector<std::uint8_t>(9900, 255), histogram);
    CountLevels(std::vector<std::uint8_t>(100, 7), histogram);
    CommonLevel common = MostCommonLevel(histogram);
    EXPECT_EQ(common.level, 255);
    EXPECT_EQ(common.pixels, 9900u);
    EXPECT_EQ(common.total, 10000u);
    EXPECT_TRUE(IsNearlyUniform(common));
    EXPECT_EQ(SharePerMille(common), 990u);

    // One more pixel of the other level brings the share to 98.99 %, just under the limit. That is
    // 989.9 per mille, which is cut to 989, not rounded.
    CountLevels(std::vector<std::uint8_t>{7}, histogram);
    common = MostCommonLevel(histogram);
    EXPECT_FALSE(IsNearlyUniform(common)); // 9900 of 10001
    EXPECT_EQ(SharePerMille(common), 989u);

    LevelHistogram tie{};
    // Equal counts go to the lower level.
    tie[3] = tie[200] = 5;
    EXPECT_EQ(MostCommonLevel(tie).level, 3);
}

TEST(LevelHistogram, CountsRunsAndMixedBytesLikeOneByOne)
{
    // Runs of every length around the eight-byte words, mixed stretches, and
    // ends that are not whole words.
    std::mt19937 random(7);
    std::vector<std::uint8_t> levels;
    // Every third stretch is random bytes and the others repeat one level, mostly 255, so
    // neighbouring stretches can join into runs longer than 39.
    for (int stretch = 0; stretch < 400; ++stretch) {
        const auto length = static_cast<std::size_t>(random() % 40);
        const auto level = static_cast<std::uint8_t>(random() % 4 == 0 ? random() : 255);
        for (std::size_t i = 0; i < length; ++i)
            levels.push_back(stretch % 3 == 0 ? static_cast<std::uint8_t>(random()) : level);
    }
    // The sizes end before, on and after a whole word; 63 is seven words and seven bytes. None may
    // exceed levels.size(), or the span would reach past the data.
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{7}, std::size_t{8}, std::size_t{9},
                                   std::size_t{63}, levels.size()}) {
        const std::span<const std::uint8_t> part(levels.data(), size);
        LevelHistogram counted{};
        counted[9] = 3; // counts add to what is there
        CountLevels(part, counted);
        LevelHistogram expected{};
        expected[9] = 3;
        for (const std::uint8_t level : part)
            ++expected[level];
        EXPECT_EQ(counted, expected) << size << " bytes";
    }
}

TEST(LevelHistogram, SmallPicturesAreNotJudged)
{
    EXPECT_FALSE(IsNearlyUniform(MostCommonLevel(LevelHistogram{})));
    LevelHistogram histogram{};
    // All pixels share one level here, so only their number decides: one below LeastJudgedPixels
    // is refused, and exactly that many is judged.
    histogram[255] = LeastJudgedPixels - 1;
    EXPECT_FALSE(IsNearlyUniform(MostCommonLevel(histogram)));
    ++histogram[255];
    EXPECT_TRUE(IsNearlyUniform(MostCommonLevel(histogram)));
}

} // namespace
} // namespace potential
