#include "core/level_histogram.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace potential {

void CountLevels(std::span<const std::uint8_t> levels, LevelHistogram& histogram)
{
    // Pictures are mostly long runs of one level, and counting them byte by
    // byte makes every count wait for the one before. Runs are counted eight
    // bytes at a time in a register, and the other bytes go to four tables in
    // turn, so that neighbouring counts do not wait for each other either.
    // The tables take at most 2^29 counts a chunk, far from their 32 bits.
    constexpr std::uint64_t EveryByte = 0x0101010101010101u;
    constexpr std::size_t ChunkBytes = std::size_t{1} << 30;
    while (!levels.empty()) {
        const std::span<const std::uint8_t> chunk = levels.first(std::min(levels.size(), ChunkBytes));
        levels = levels.subspan(chunk.size());
        std::array<std::array<std::uint32_t, 256>, 4> tables{};
        const std::uint8_t* next = chunk.data();
        const std::uint8_t* const end = next + chunk.size();
        while (end - next >= 8) {
            const std::uint8_t level = *next;
            std::uint64_t run = 0;
            for (std::uint64_t word; end - next >= 8; next += 8, run += 8) {
                std::memcpy(&word, next, 8);
                if (word != level * EveryByte)
                    break;
            }
            histogram[level] += run;
            if (end - next < 8)
                break;
            for (std::size_t i = 0; i < 8; ++i)
                ++tables[i % 4][next[i]];
            next += 8;
        }
        for (; next != end; ++next)
            ++histogram[*next];
        for (const auto& table : tables) {
            for (std::size_t level = 0; level < table.size(); ++level)
                histogram[level] += table[level];
        }
    }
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
