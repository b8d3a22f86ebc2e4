#pragma once

#include "picture/palette.h"

#include <array>
#include <cstdint>

namespace potential::picture {

// One colour as a video stream carries it: luma and the two colour
// differences, each a byte. It has PaletteColour's shape on purpose: a
// separate type keeps an RGB colour from passing for a Y'CbCr one, and its
// members name the planes the y4m writer sends.
struct VideoColour {
    std::uint8_t luma = 0;
    std::uint8_t blueDifference = 0;
    std::uint8_t redDifference = 0;

    friend bool operator==(const VideoColour&, const VideoColour&) = default;
};

// The palette's colours in full-range BT.709 Y'CbCr (luma 0-255, the
// differences centred on 128), rounded to nearest and held in 0-255: grey
// levels keep their value as luma with both differences at 128.
std::array<VideoColour, 256> FullRangeBt709(const Palette& palette);

} // namespace potential::picture
