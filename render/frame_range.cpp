/*
 * Reads frame numbers strictly, so that a text is either wholly a number in range or refused;
 * ranges and counts share one parser.
 */
#include "render/frame_range.h"

#include <charconv>

namespace potential::render {

namespace {

std::optional<long long> ParseFrameNumber(std::string_view text)
{
    // from_chars would accept a leading minus, so the first character must be a digit.
    if (text.empty() || text.front() < '0' || text.front() > '9')
        return std::nullopt;
    long long value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Refuses overflow, trailing characters as in "12x", and numbers above the limit.
    if (ec != std::errc{} || end != text.data() + text.size() || value > MostFrames)
        return std::nullopt;
    return value;
}

} // namespace

std::optional<FrameRange> ParseFrameRange(std::string_view text)
{
    // Split at the first dash: "1-2-3" leaves "2-3" as the last number, which fails, as does the
    // empty half of "3-".
    const std::size_t dash = text.find('-');
    if (dash == std::string_view::npos)
        return std::nullopt;
    const std::optional<long long> first = ParseFrameNumber(text.substr(0, dash));
    const std::optional<long long> last = ParseFrameNumber(text.substr(dash + 1));
    if (!first || !last || *first > *last)
        return std::nullopt;
    return FrameRange{*first, *last};
}

std::optional<long long> ParseFrameCount(std::string_view text)
{
    const std::optional<long long> count = ParseFrameNumber(text);
    if (!count || *count < 2)
        return std::nullopt;
    return count;
}

} // namespace potential::render
