#include "level_histogram.h"

namespace potential {

void CountLevels(std::span<const std::uint8_t> levels, LevelHistogram& histogram)
{
    for (const std::uint8_t level : levels)
        ++histogram[level];
}

CommonLevel MostCommonLevel(const LevelHistogram& histogram)
{
    CommonLevel common;
    for (std::size_t level = 0; level < histogram.size(); ++level) {
        common.total += histogram[level];
        if (histogram[level] > common.pixels) {
            common.pixels = histogram[level];
            common.level = static_cast<std::uint8_t>(level);
        }
    }
    return common;
}

// A picture has at most 10^12 pixels, so neither product comes near 2^64.
bool IsNearlyUniform(const CommonLevel& common)
{
    return common.total >= LeastJudgedPixels && common.pixels * 100 >= common.total * NearlyUniformPercent;
}

std::uint64_t SharePerMille(const CommonLevel& common)
{
    return common.total == 0 ? 0 : common.pixels * 1000 / common.total;
}

} // namespace potential
