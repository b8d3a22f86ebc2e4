/*
 * Converts a palette once into a table, so that a video frame needs only a lookup per pixel.
 */
#include "picture/video_colours.h"

#include <algorithm>
#include <cmath>

namespace potential::picture {

namespace {

// BT.709's luma weights; the colour differences are scaled by
// 2 (1 - weight) so that each spans the same range as luma.
constexpr double RedWeight = 0.2126;
constexpr double BlueWeight = 0.0722;
// Taken as the remainder so that the weights add up to 1, which keeps a grey's luma at its own
// value.
constexpr double GreenWeight = 1.0 - RedWeight - BlueWeight;
constexpr double BlueScale = 2.0 * (1.0 - BlueWeight);
constexpr double RedScale = 2.0 * (1.0 - RedWeight);
constexpr double DifferenceZero = 128.0;

std::uint8_t Byte(double value)
{
    return static_cast<std::uint8_t>(std::clamp(std::round(value), 0.0, 255.0));
}

} // namespace

std::array<VideoColour, 256> FullRangeBt709(const Palette& palette)
{
    std::array<VideoColour, 256> colours{};
    for (std::size_t level = 0; level < palette.size(); ++level) {
        const double red = palette[level].red;
        const double green = palette[level].green;
        const double blue = palette[level].blue;
        const double luma = RedWeight * red + GreenWeight * green + BlueWeight * blue;
        // Pure red (255, 0, 0) has luma 54.2, stored as 54; its red difference is 128 + 200.8 /
        // 1.5748 = 255.5, which can round to 256, so the clamp in Byte is needed.
        colours[level] = {Byte(luma), Byte(DifferenceZero + (blue - luma) / BlueScale),
                          Byte(DifferenceZero + (red - luma) / RedScale)};
    }
    return colours;
}

} // namespace potential::picture
