#pragma once

#include <optional>
#include <string_view>

namespace potential::render {

// The most frames a sequence may have.
inline constexpr long long MostFrames = 1000000000;

// Frames numbered from 0, both ends included.
struct FrameRange {
    long long first = 0;
    long long last = 0;

    long long Count() const { return last - first + 1; }
};

// "A-B" in plain decimal digits with A <= B <= MostFrames, the notation job
// arrays use; nothing else is accepted.
std::optional<FrameRange> ParseFrameRange(std::string_view text);

// Plain decimal digits from 2 to MostFrames.
std::optional<long long> ParseFrameCount(std::string_view text);

} // namespace potential::render
