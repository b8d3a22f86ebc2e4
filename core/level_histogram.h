#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace potential {

// How many pixels of a picture have each grey level.
using LevelHistogram = std::array<std::uint64_t, 256>;

void CountLevels(std::span<const std::uint8_t> levels, LevelHistogram& histogram);

// The level most pixels share (the lowest of a tie) and how many do.
struct CommonLevel {
    std::uint8_t level = 0;
    std::uint64_t pixels = 0;
    std::uint64_t total = 0;
};

CommonLevel MostCommonLevel(const LevelHistogram& histogram);

// A picture with this share of its pixels or more on one level shows nothing
// a viewer can make out.
constexpr std::uint64_t NearlyUniformPercent = 99;

// Pictures of fewer pixels are not judged: a few pixels, a test's or an
// icon's, may well share one level.
constexpr std::uint64_t LeastJudgedPixels = 64 * 64;

// Whether NearlyUniformPercent or more of the pixels share the level, in a
// picture of LeastJudgedPixels or more.
bool IsNearlyUniform(const CommonLevel& common);

// The share in tenths of a percent, rounded down, so that only a picture of
// one level says 100.0 %.
std::uint64_t SharePerMille(const CommonLevel& common);

} // namespace potential
