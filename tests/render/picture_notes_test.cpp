#include "render/picture_notes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace potential::render {
namespace {

// With the default total one pixel is 0.01 %, so 9900 pixels are exactly the 99 % at which the
// warning starts.
CommonLevel Level(std::uint8_t level, std::uint64_t pixels, std::uint64_t total = 10000)
{
    return {level, pixels, total};
}

const std::string Brighter = "try --intensity auto, or a larger --intensity; pixels that take more than 1024 "
                             "iterations are always white, so a larger --maxiter cannot help there";
const std::string Darker = "try --intensity auto, or a smaller --intensity";
// For frames that lie at both ends, where neither direction would help every one.
const std::string Either = "try --intensity auto, or another --intensity";

TEST(NearlyUniformWarning, NamesTheLevelItsShareAndWhatToTry)
{
    const std::pair<CommonLevel, std::string> cases[] = {
        {Level(255, 10000),
         "the picture shows almost nothing: 100.0 % of its pixels are level 255 (white); " + Brighter},
        {Level(254, 9999), "the picture shows almost nothing: 99.9 % of its pixels are level 254; " + Brighter},
        {Level(0, 9900), "the picture shows almost nothing: 99.0 % of its pixels are level 0 (black); " + Darker},
        {Level(127, 9950), "the picture shows almost nothing: 99.5 % of its pixels are level 127; " + Darker},
    };
    for (const auto& [common, expected] : cases)
        EXPECT_EQ(NearlyUniformWarning(common), expected) << int{common.level};
    EXPECT_FALSE(NearlyUniformWarning(Level(255, 9899)));
    EXPECT_FALSE(NearlyUniformWarning(Level(255, 100, 100)));
}

TEST(NearlyUniformFramesWarning, SaysItOnceWithTheFrameNumbers)
{
    const auto line = [](std::vector<FrameLevel> frames) { return NearlyUniformFramesWarning(frames); };
    EXPECT_FALSE(line({}));
    EXPECT_FALSE(line({{0, Level(255, 5000)}, {1, Level(255, 9000)}}));
    EXPECT_EQ(line({{4, Level(255, 5000)}, {5, Level(255, 9990)}}),
              "frame 5 shows almost nothing: 99 % or more of its pixels are level 255 (white); " + Brighter);
    // Frame 9 is not uniform, so it splits the run: 7-8, then 10.
    EXPECT_EQ(line({{7, Level(254, 9990)}, {8, Level(254, 9900)}, {9, Level(3, 10)}, {10, Level(254, 10000)}}),
              "frames 7-8, 10 show almost nothing: 99 % or more of each one's pixels are level 254; " + Brighter);
    // Differing levels are not named, but both are dark, so the advice still has a direction.
    EXPECT_EQ(line({{0, Level(0, 9990)}, {1, Level(1, 9990)}}),
              "frames 0-1 show almost nothing: 99 % or more of each one's pixels are one level; " + Darker);
    EXPECT_EQ(line({{0, Level(0, 9990)}, {1, Level(255, 9990)}}),
              "frames 0-1 show almost nothing: 99 % or more of each one's pixels are one level; " + Either);
}

TEST(FrameListText, RunsOfNumbersBecomeRanges)
{
    EXPECT_EQ(FrameListText({}), "");
    EXPECT_EQ(FrameListText({7}), "7");
    EXPECT_EQ(FrameListText({3, 5, 6, 7, 8, 9, 12}), "3, 5-9, 12");
    // Two neighbours already make a range, and the last number does not fit in 32 bits.
    EXPECT_EQ(FrameListText({0, 1, 99999999999}), "0-1, 99999999999");
}

TEST(AutoIntensityNote, SaysWhatWasChosenOrKept)
{
    fields::AutoIntensity chosen;
    chosen.asked = true;
    chosen.chosen = 18400000.0;
    EXPECT_EQ(AutoIntensityNote("--to-intensity", chosen, "18400000"), "--to-intensity auto chose 18400000");
    chosen.chosen.reset();
    EXPECT_EQ(AutoIntensityNote("--intensity", chosen, "200"),
              "--intensity auto: no sampled pixel escapes, so the intensity stays 200");
}

} // namespace
} // namespace potential::render
